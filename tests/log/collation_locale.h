#pragma once

#include <gtest/gtest.h>

#include <clocale>

// The comparisons follow the user's locale; these tests name theirs.
class CollationLocale : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "en_US.UTF-8"), nullptr)
            << "the en_US.UTF-8 locale is missing: scripts/bootstrap makes it";
    }
};
