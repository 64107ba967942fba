#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QString>

namespace pulsegram::testing {

// Whether a label draws what it shows exactly as it draws `text` as plain text: the label is
// grabbed as it stands, then made to show `text` as plain text, with the given word wrap, and
// grabbed again. The label keeps the plain text afterwards.
inline ::testing::AssertionResult DrawsAsPlainText(QLabel& label, const QString& text, bool wordWrap) {
    const QImage shown = label.grab().toImage();
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(wordWrap);
    label.setText(text);
    if (shown == label.grab().toImage()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not drawn as the plain text \"" << text.toStdString() << "\"";
}

}  // namespace pulsegram::testing
