#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "logic/log_table.h"

namespace pulsegram::bench {

// A row as the window makes it: a 17-character date-time, the default destination, a
// 28-character message and the default facility and severity.
inline LogRow TypicalRow(std::size_t number) {
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "12/05/25 %02zu:%02zu:%02zu", number / 3600 % 24, number / 60 % 60,
                  number % 60);
    char message[32];
    std::snprintf(message, sizeof message, "Auto message number %08zu", number);
    return LogRow{{dateTime, "127.0.0.1", message, "Syslogd", "Debug"}};
}

inline std::size_t TextBytes(const LogRow& row) {
    std::size_t bytes = 0;
    for (const std::string& text : row.texts) bytes += text.size();
    return bytes;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace pulsegram::bench
