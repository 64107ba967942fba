#include <gtest/gtest.h>

#include <QApplication>

#include "collation_locale.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    // QApplication sets the locale from the environment; the tests name theirs afterwards.
    testing::AddGlobalTestEnvironment(new CollationLocale);
    return RUN_ALL_TESTS();
}
