// Generated traffic drawn ahead on threads of its own makes the bytes of drawing it one by one,
// however many threads draw, across blocks and the ring's turns, and tells a message's fault at
// that message.
#include "send/generated_ahead.h"

#include <gtest/gtest.h>

#include "command_line_plan.h"
#include "send/packet_maker.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using testing::Plan;

const std::vector<std::string> kTemplate = {
    "--timestamp", "2026-12-14T09:03:07.123456+01:00",
    "--hostname",  "fw-${int:001..500}",
    "--app-name",  "${choice:api*3,web}",
    "--template",  "u=${word:users} src=${ipv4:10.0.0.0/8} id=${hex:16} n=${seq} ${time}"};

// Each message as its header fields and body, in one line.
std::string Described(const GeneratedMessage& message) {
    return std::string(message.hostname.value_or("-")) + " " + std::string(message.tag) + std::string(message.body);
}

TEST(GeneratedAhead, AnyNumberOfDrawersDrawTheBytesOfDrawingOneByOne) {
    const SendPlan plan = Plan(kTemplate);
    const MessageTime time = MessageTimeOf(*plan.timestamp);
    MessageGenerator alone(*plan.traffic, 42, 1, nullptr, {true, true});
    // Across blocks of 256 and several turns of the ring, which holds at most 16 blocks.
    constexpr std::uint64_t kMessages = 20 * GeneratedAhead::kBlock + 17;
    std::vector<std::string> expected;
    for (std::uint64_t number = 1; number <= kMessages; ++number)
        expected.push_back(Described(alone.Make(number, time, 0)));
    for (const std::size_t drawers : {1u, 2u, 3u}) {
        std::vector<MessageGenerator> generators;
        generators.reserve(drawers);
        for (std::size_t i = 0; i < drawers; ++i)
            generators.emplace_back(*plan.traffic, 42, 1, nullptr, Rfc3164Header{true, true});
        GeneratedAhead ahead(generators.front().Room(), drawers,
                             [&](std::size_t drawer, std::uint64_t number, GeneratedAheadMessage& slot) {
                                 slot.time = time;
                                 generators[drawer].MakeInto(number, time, 0, slot.message, slot.texts);
                             });
        for (std::uint64_t number = 1; number <= kMessages; ++number)
            ASSERT_EQ(Described(ahead.Take(number).message), expected[number - 1])
                << "message " << number << ", " << drawers << " drawers";
    }
}

// A drawn host name that is none fails its own message, as it does drawn one by one; the run
// goes on with the next. A taker that ends early leaves no drawer behind.
TEST(GeneratedAhead, AMessagesFaultIsToldAtThatMessageAndTheDrawersEndWithTheTaker) {
    std::vector<std::string> arguments = kTemplate;
    arguments[3] = "${choice:ok*5,two words}";
    const SendPlan plan = Plan(arguments);
    const MessageTime time = MessageTimeOf(*plan.timestamp);
    MessageGenerator alone(*plan.traffic, 7, 1, nullptr, {true, true});
    std::vector<bool> fails;
    for (std::uint64_t number = 1; number <= 600; ++number) {
        try {
            alone.Make(number, time, 0);
            fails.push_back(false);
        } catch (const EInvalidSyslogMessage&) {
            fails.push_back(true);
        }
    }
    ASSERT_GT(std::count(fails.begin(), fails.end(), true), 50);
    std::vector<MessageGenerator> generators;
    generators.reserve(2);
    for (int i = 0; i < 2; ++i) generators.emplace_back(*plan.traffic, 7, 1, nullptr, Rfc3164Header{true, true});
    GeneratedAhead ahead(generators.front().Room(), 2,
                         [&](std::size_t drawer, std::uint64_t number, GeneratedAheadMessage& slot) {
                             generators[drawer].MakeInto(number, time, 0, slot.message, slot.texts);
                         });
    for (std::uint64_t number = 1; number <= 600; ++number) {
        if (fails[number - 1])
            EXPECT_THROW(ahead.Take(number), EInvalidSyslogMessage) << number;
        else
            EXPECT_NO_THROW(ahead.Take(number)) << number;
    }
    EXPECT_THROW(ahead.Take(700), std::logic_error);
}

}  // namespace
}  // namespace pulsegram
