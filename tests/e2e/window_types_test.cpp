/*
 * Follows one run of the program through its windows and checks the properties that xprop prints
 * for them. The order is fixed: the splash, the main window, the About window once F9 has been
 * sent to the main one, then ctrl+q and a wait for exit code 0. A window that does not appear ends
 * the test there, since the later steps need its id.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "e2e/program_on_screen.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;

// What the windows tell a window manager about themselves, read as one reads it with xprop.
class WindowTypesTest : public testing::ProgramOnScreen {
protected:
    std::string Property(const std::string& window, const std::string& name) const {
        return Output("xprop -id " + window + " " + name);
    }
};

TEST_F(WindowTypesTest, TheSplashIsASplashAndAboutADialogOfTheMainWindowOutOfTheTaskbar) {
    // Shown first and alone: the splash.
    const std::string splash = WaitForWindow("--onlyvisible --pid " + std::to_string(Program().Pid()));
    ASSERT_FALSE(splash.empty()) << "the splash did not appear";
    EXPECT_NE(Property(splash, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_SPLASH"), std::string::npos);

    const std::string main = WaitForMainWindow();
    ASSERT_FALSE(main.empty()) << "the main window did not appear";
    EXPECT_NE(Property(main, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos);
    ASSERT_EQ(Run("xdotool windowfocus --sync " + main + " key F9"), 0);

    const std::string about = WaitForWindow("--onlyvisible --name '^About\\.\\.\\.$'");
    ASSERT_FALSE(about.empty()) << "the About window did not appear";
    EXPECT_NE(Property(about, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
    EXPECT_NE(Property(about, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    char mainId[32];
    // The search gives the id in decimal, while xprop prints it in hexadecimal, so it is converted
    // first: 4194311 becomes 0x400007. The whole line is compared, so About must belong to exactly
    // this main window.
    std::snprintf(mainId, sizeof mainId, "0x%lx", std::stoul(main));
    EXPECT_EQ(Property(about, "WM_TRANSIENT_FOR"), "WM_TRANSIENT_FOR(WINDOW): window id # " + std::string(mainId));

    ASSERT_EQ(Run("xdotool key ctrl+q"), 0);
    EXPECT_EQ(Program().WaitForExit(10s), 0);
}

}  // namespace
}  // namespace pulsegram
