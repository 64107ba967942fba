#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace pulsegram {

// Texts cross between the controls and the lower layers in the locale's 8-bit encoding (UTF-8
// under Qt 6 on Linux), the form in which the sender sends them and the log compares them.
inline std::string ToEightBit(const QString& text) { return text.toLocal8Bit().toStdString(); }

inline QString FromEightBit(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// A text for a place one line high: every line break (CR LF, CR or LF) shows as one blank.
QString OneLine(QString text);

}  // namespace pulsegram
