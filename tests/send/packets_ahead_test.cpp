// Packets made ahead on threads of their own are the bytes of making them one by one, however
// many threads make them, across blocks and the ring's turns, and a message's fault is told at
// that message.
#include "send/packets_ahead.h"

#include <gtest/gtest.h>

#include "command_line_plan.h"
#include "send/packet_builder.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using testing::Plan;

std::vector<std::string> Arguments(const std::string& hostname) {
    return {"--timestamp", "2026-12-14T09:03:07.123456+01:00",
            "--hostname",  hostname,
            "--app-name",  "${choice:api*3,web}",
            "--template",  "u=${word:users} src=${ipv4:127.0.0.0/8} id=${hex:16} n=${seq}"};
}

// Each maker's own builder, as a PacketMaker gives them.
std::vector<std::unique_ptr<PacketBuilder>> Builders(const SendPlan& plan, std::size_t count) {
    std::vector<std::unique_ptr<PacketBuilder>> builders;
    for (std::size_t i = 0; i < count; ++i) builders.push_back(std::make_unique<PacketBuilder>(plan, nullptr, 1, 42));
    return builders;
}

TEST(PacketsAhead, AnyNumberOfMakersMakeTheBytesOfMakingOneByOne) {
    const SendPlan plan = Plan(Arguments("fw-${int:001..500}"));
    PacketBuilder alone(plan, nullptr, 1, 42);
    // Across blocks and several turns of the ring.
    constexpr std::uint64_t kMessages = 3 * PacketsAhead::kBlocks * PacketsAhead::kBlock + 17;
    std::vector<std::string> expected(kMessages);
    for (std::uint64_t number = 1; number <= kMessages; ++number) alone.Build({}, number, expected[number - 1]);
    for (const std::size_t makers : {1u, 2u, 3u}) {
        const auto builders = Builders(plan, makers);
        PacketsAhead ahead(makers, [&](std::size_t maker, std::uint64_t number, std::string& packet) {
            builders[maker]->Build({}, number, packet);
        });
        std::string packet;
        for (std::uint64_t number = 1; number <= kMessages; ++number) {
            ahead.Take(number, packet);
            ASSERT_EQ(packet, expected[number - 1]) << "message " << number << ", " << makers << " makers";
        }
    }
}

// A drawn host name that is none fails its own message, as it does made one by one; the run goes
// on with the next. Packets are taken in order only.
TEST(PacketsAhead, AMessagesFaultIsToldAtThatMessage) {
    const SendPlan plan = Plan(Arguments("${choice:ok*5,two words}"));
    PacketBuilder alone(plan, nullptr, 1, 42);
    std::vector<bool> fails;
    std::string packet;
    for (std::uint64_t number = 1; number <= 600; ++number) {
        try {
            alone.Build({}, number, packet);
            fails.push_back(false);
        } catch (const EInvalidSyslogMessage&) {
            fails.push_back(true);
        }
    }
    ASSERT_GT(std::count(fails.begin(), fails.end(), true), 50);
    const auto builders = Builders(plan, 2);
    PacketsAhead ahead(2, [&](std::size_t maker, std::uint64_t number, std::string& made) {
        builders[maker]->Build({}, number, made);
    });
    for (std::uint64_t number = 1; number <= 600; ++number) {
        if (fails[number - 1])
            EXPECT_THROW(ahead.Take(number, packet), EInvalidSyslogMessage) << number;
        else
            EXPECT_NO_THROW(ahead.Take(number, packet)) << number;
    }
    EXPECT_THROW(ahead.Take(700, packet), std::logic_error);
}

}  // namespace
}  // namespace pulsegram
