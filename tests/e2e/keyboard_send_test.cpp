#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/program_on_screen.h"
#include "support/udp_receiver.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;

using KeyboardSendTest = testing::ProgramOnScreen;

TEST_F(KeyboardSendTest, TypedFieldsLeaveAsOneDatagram) {
    testing::UdpReceiver receiver;
    const std::string window = WaitForMainWindow();
    ASSERT_FALSE(window.empty()) << "the main window did not appear";
    // Once the window holds the focus, the server hands the keys to the program in the order
    // they were typed, so no pause is needed between them.
    ASSERT_EQ(Run("xdotool windowfocus --sync " + window), 0);

    const auto run = [&](const std::string& arguments) { ASSERT_EQ(Run("xdotool " + arguments), 0) << arguments; };
    run("key --clearmodifiers ctrl+a");
    run("type --delay 20 '127.0.0.1'");
    run("key Tab ctrl+a");
    run("type --delay 20 '" + receiver.PortText() + "'");
    run("key Tab ctrl+a");
    run("type --delay 20 'Local Use Three'");
    run("key Tab ctrl+a");
    run("type --delay 20 'Warning'");
    run("key Tab");
    run("type --delay 20 'Typed through the keyboard'");
    run("key Tab space");

    const auto datagram = receiver.Receive(5s);
    ASSERT_TRUE(datagram.has_value()) << "no datagram arrived";
    const std::string host = testing::SystemHostName();
    EXPECT_EQ(datagram->bytes.substr(0, 5), "<156>");
    EXPECT_EQ(datagram->bytes.substr(20), " " + host + " Typed through the keyboard");

    run("key ctrl+q");
    EXPECT_EQ(Program().WaitForExit(10s), 0);
}

}  // namespace
}  // namespace pulsegram
