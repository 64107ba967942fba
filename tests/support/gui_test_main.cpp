#include <gtest/gtest.h>

#include "ui/main/pulsegram_application.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The tests drive real widgets without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    pulsegram::PulsegramApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
