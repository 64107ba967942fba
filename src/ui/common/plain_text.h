#pragma once

#include <QString>

namespace pulsegram {

// Rich text that Qt draws as it draws the given text as plain text: line for line, blanks kept,
// a CR shown as a blank, and "<", ">" and "&" shown as themselves. For the places that take any
// text that looks like markup for rich text and offer no plain mode, such as tool tips. Tabs
// are the one difference: rich text sets its tab stops further apart.
QString RichTextOfPlainText(const QString& text);

}  // namespace pulsegram
