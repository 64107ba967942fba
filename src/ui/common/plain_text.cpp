/*
 * Turns plain text into a small piece of HTML by escaping it first and adding tags afterwards.
 */
#include "ui/common/plain_text.h"

namespace pulsegram {

QString RichTextOfPlainText(const QString& text) {
    // Escaping has to precede the line breaks below, or the added <br> tags would be escaped too
    // and show as text. "a<b\nc" becomes "a&lt;b<br>c".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\r'), QLatin1Char(' '));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // The pre style keeps runs of blanks and prevents wrapping. The surrounding tag also makes Qt
    // take the result as rich text when the text itself holds nothing special.
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
}

}  // namespace pulsegram
