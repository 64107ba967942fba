#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receive/counting.h"
#include "receive/report.h"
#include "syslog/message/date_time.h"

namespace pulsegram {
namespace {

// A ramp's message as pulsegram-ramp writes it: the run, the step as the stream, the step's offer.
std::string StepMessage(const std::string& run, std::uint32_t step, std::uint64_t number, std::uint64_t rate,
                        std::uint64_t count, std::int64_t sent) {
    return "<13>1 - h app - - - " + std::to_string(number) + " pg:" + run + ":" + std::to_string(step) + ":" +
           std::to_string(sent) + "/" + std::to_string(rate) + "/" + std::to_string(count) + " x";
}

// A receiver alone counts each step of a ramp apart from its marks: whole against what the step
// offered, its own latency, what came after a later step had begun as late; and a receiver that
// has only steps cannot know it has them all, so it never ends for being complete.
TEST(StepCounts, EachStepIsCountedAgainstWhatItOffered) {
    MessageCounter counter(StreamKey::Sender, std::nullopt, false, nullptr);
    const Arrival arrival{"127.0.0.1:40000", ListenTransport::Udp};
    const std::int64_t now = CurrentMicrosecondsSince1970();
    // Step 1 offers 4 at 100/s: 1, 2 and 2 again come, then step 2 begins, then 4 comes late and
    // 3 never. Step 2 offers 2 at 200/s and both come. Another run's step 1 stays its own.
    const std::int64_t period = 10000;
    for (const std::uint64_t number : {1, 2, 2})
        counter.Add(StepMessage("0123abcd", 1, number, 100, 4, now - 5000 + static_cast<std::int64_t>(number) * period),
                    arrival);
    EXPECT_FALSE(counter.Complete());
    counter.Add(StepMessage("0123abcd", 2, 1, 200, 2, now), arrival);
    counter.Add(StepMessage("0123abcd", 1, 4, 100, 4, now - 5000 + 4 * period), arrival);
    counter.Add(StepMessage("0123abcd", 2, 2, 200, 2, now + 5000), arrival);
    counter.Add("<13>1 - h app - - - 1 pg:89abcdef:1:" + std::to_string(now - 1000) + "/100/1 x", arrival);
    EXPECT_FALSE(counter.Complete());

    const ReceiveCounts counts = counter.Counts();
    ASSERT_EQ(counts.steps.size(), 3u);
    const StepCounts& first = counts.steps[0];
    EXPECT_EQ(first.run, "0123abcd");
    EXPECT_EQ(first.step, 1u);
    EXPECT_EQ(first.offer, (StepOffer{100, 4}));
    EXPECT_EQ(first.counts.unique, 3u);
    EXPECT_EQ(first.counts.missing, 1u);
    EXPECT_EQ(first.counts.duplicates, 1u);
    EXPECT_EQ(first.late, 1u);
    // Of those that came, 1 to 4 were sent 3 periods apart: 3 in 30 ms.
    ASSERT_TRUE(first.sentRate);
    EXPECT_NEAR(*first.sentRate, 66.7, 0.1);
    ASSERT_TRUE(first.latency);
    EXPECT_EQ(first.latency->samples, 4u);
    const StepCounts& second = counts.steps[1];
    EXPECT_EQ(second.step, 2u);
    EXPECT_EQ(second.counts.unique, 2u);
    EXPECT_EQ(second.counts.missing, 0u);
    EXPECT_EQ(second.late, 0u);
    ASSERT_TRUE(second.sentRate);
    EXPECT_NEAR(*second.sentRate, 200, 0.1);
    EXPECT_EQ(counts.steps[2].run, "89abcdef");
    EXPECT_EQ(counts.steps[2].late, 0u);
    EXPECT_FALSE(counts.steps[2].sentRate);
    EXPECT_EQ(counts.total.missing, 1u);

    const std::string text = StepText(first);
    EXPECT_EQ(text.substr(0, text.find(" p50")),
              "step 1 of run 0123abcd: offered 4 at 100/s, arrived 3, lost 1 (25.00 %)  duplicates 1  late 1  sent at "
              "67/s  latency ms");
    const std::string json = JsonSummary({counts, {}, 1});
    EXPECT_NE(json.find("\"steps\":[{\"run\":\"0123abcd\",\"step\":1,\"offered_rate\":100,\"offered\":4,"
                        "\"received\":4,\"unique\":3,\"missing\":1,\"duplicates\":1,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"late\":1,\"sent_rate\":66.7,\"latency_ms\":{\"samples\":4,"), std::string::npos) << json;
}

// Steps do not make a receiver complete, but a plain stream beside them still does once whole.
TEST(StepCounts, AnExpectedStreamBesideStepsStillEndsTheRun) {
    MessageCounter counter(StreamKey::Sender, 1, false, nullptr);
    const Arrival arrival{"127.0.0.1:40000", ListenTransport::Udp};
    counter.Add(StepMessage("0123abcd", 1, 1, 100, 1, 1), arrival);
    EXPECT_FALSE(counter.Complete());
    counter.Add("<13>1 - h app - - - 1 pg:89abcdef:1:1 x", arrival);
    EXPECT_TRUE(counter.Complete());
}

}  // namespace
}  // namespace pulsegram
