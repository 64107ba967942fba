#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// The comparisons follow the user's locale; these tests name theirs.
class CollationLocale : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "en_US.UTF-8"), nullptr)
            << "the en_US.UTF-8 locale is missing: scripts/bootstrap makes it";
    }
};

// Switches to the named locale for one test and back to the one before.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        EXPECT_NE(std::setlocale(LC_ALL, name), nullptr) << "the " << name << " locale is missing";
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string previous_;
};
