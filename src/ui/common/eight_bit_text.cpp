/*
 * Flattens line breaks in its own copy of the text, so the caller's string stays unchanged.
 */
#include "ui/common/eight_bit_text.h"

namespace pulsegram {

QString OneLine(QString text) {
    // The pair must go first: replaced one by one, the CR and LF in "a\r\nb" would leave two
    // blanks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace pulsegram
