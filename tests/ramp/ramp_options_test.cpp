/*
 * Checks how the ramp's command line is read: which rates ParseRates takes, which words are
 * refused and in what text, and what plan a full command line gives. Read builds an argument array
 * and hands it to ReadRampCommandLine. RefusalOf goes through Read and turns a thrown EUsageError
 * into its text, so a refusal is compared as a string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line/usage_error.h"
#include "ramp/options.h"

namespace pulsegram {
namespace {

RampCommandLine Read(std::vector<std::string> words) {
    // The program's name takes the place of argv[0]. It goes in before the pointers are taken,
    // since an insert can move the strings they lead to.
    words.insert(words.begin(), "pulsegram-ramp");
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    return ReadRampCommandLine(static_cast<int>(argv.size()), argv.data());
}

// An empty result means the words were accepted, which fails a comparison with an expected text.
// An exception of another type is not caught here and fails the test by itself.
std::string RefusalOf(const std::vector<std::string>& words) {
    try {
        Read(words);
    } catch (const EUsageError& error) {
        return error.what();
    }
    return "";
}

// The rates of a step: a range from the first to the last, or a list in its own order.
TEST(RampOptions, TheRatesOfTheSteps) {
    // A range ends at the last rate that does not pass its upper end: 1000:4500:1000 stops at
    // 4000, as 5000 would be too high. Equal ends, as in 7:7:1, give one rate.
    const struct {
        std::string text;
        std::vector<std::uint64_t> rates;
    } cases[] = {
        {"1000:5000:1000", {1000, 2000, 3000, 4000, 5000}},
        {"1000:4500:1000", {1000, 2000, 3000, 4000}},
        {"7:7:1", {7}},
        {"5000,1000,20000", {5000, 1000, 20000}},
        {"300", {300}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRates(c.text), c.rates) << c.text;
    // The ending shared by the refusals of a number that is not a whole one from 1: a zero rate or
    // step, an empty place in a list, a suffix or a sign. A range with two parts, one that runs
    // downwards and one that is too long have texts of their own.
    const std::string form =
        ": each rate is a whole number of messages a second from 1; write FROM:TO:STEP (1000:10000:1000) or a list "
        "(1000,2000,5000).";
    const struct {
        std::string text;
        std::string refusal;
    } refused[] = {
        {"0,100", "--rates \"0,100\"" + form},
        {"100,,200", "--rates \"100,,200\"" + form},
        {"1000:5000", "--rates \"1000:5000\": write FROM:TO:STEP, such as 1000:10000:1000."},
        {"1000:5000:0", "--rates \"1000:5000:0\"" + form},
        {"5000:1000:1000", "--rates \"5000:1000:1000\": the last rate is below the first."},
        {"1:1000:1", "--rates \"1:1000:1\": more than 256 steps."},
        {"1k", "--rates \"1k\"" + form},
        {"-5", "--rates \"-5\"" + form},
    };
    for (const auto& c : refused) {
        // Stays empty if ParseRates throws nothing, so a text accepted by mistake fails the
        // comparison below.
        std::string text;
        try {
            ParseRates(c.text);
        } catch (const EUsageError& error) {
            text = error.what();
        }
        EXPECT_EQ(text, c.refusal);
    }
}

// A ramp sets where, how many, how fast and the numbering itself; the sender's options for those
// are not its own, and what it cannot do is said.
TEST(RampOptions, WhatARampRefuses) {
    // Enough for a ramp by itself, so a refusal of these words with more behind them comes from
    // what was added.
    const std::vector<std::string> ramp = {"--to", "udp://127.0.0.1:5514", "--rates", "100"};
    // Takes its words by value and puts the shared ones in front of that copy, so ramp stays the
    // same from one check to the next.
    const auto with = [&ramp](std::vector<std::string> more) {
        more.insert(more.begin(), ramp.begin(), ramp.end());
        return more;
    };
    EXPECT_EQ(RefusalOf({"--rates", "100"}), "--to is needed: the pipeline's input, such as udp://127.0.0.1:514.");
    EXPECT_EQ(RefusalOf({"--to", "udp://127.0.0.1:5514"}),
              "--rates is needed: FROM:TO:STEP (1000:10000:1000) or a list (1000,2000,5000).");
    EXPECT_EQ(RefusalOf({"--to", "relp://127.0.0.1:2514", "--rates", "100"}),
              "--to \"relp://127.0.0.1:2514\": the scheme is none of udp, tcp and tls; write it as "
              "udp://127.0.0.1:514, tcp://[::1]:1514 or tls://127.0.0.1:6514.");
    EXPECT_EQ(RefusalOf(with({"--listen", "tls://127.0.0.1:6514"})),
              "--listen tls:// needs --listen-cert and --listen-key: the certificate and key the listener presents.");
    EXPECT_EQ(RefusalOf(with({"--listen", "tcp://127.0.0.1:6514", "--listen-key", "/etc/hostname"})),
              "--listen-key applies to --listen tls://.");
    // The 5 gives each option a value, so the refusal cannot be about a missing one. Just a part
    // of the text is looked for, which leaves the wording around it free.
    for (const std::string option : {"-n", "-r", "--rate", "--count", "--duration", "-H", "--connections", "-i"})
        EXPECT_NE(RefusalOf(with({option, "5"})).find("following argument was not expected"), std::string::npos)
            << option;
    EXPECT_NE(RefusalOf(with({"--sequence"})).find("following argument was not expected"), std::string::npos);
    // The second --rates replaces the 100 in ramp: 200 rates, within the 256 by themselves, times
    // 2 repeats make 400 steps.
    EXPECT_EQ(RefusalOf(with({"--rates", "1:200:1", "--repeat", "2"})),
              "--rates and --repeat make 400 steps; a ramp has at most 256.");
    // 100 messages a second for 0.001 seconds come to 0.1 of a message, less than one.
    EXPECT_EQ(RefusalOf(with({"--step-time", "0.001"})),
              "--step-time: a step at 100/s would send no message; make it longer.");
    // The message options that do apply are the sender's own, checked as it checks them.
    EXPECT_NE(
        RefusalOf(with({"--format", "rfc3164", "--sd", "[x@1 a=\"b\"]"})).find("--sd applies to --format rfc5424"),
        std::string::npos);
}

TEST(RampOptions, APlanOfSteps) {
    const RampCommandLine read =
        Read({"--to", "tcp://[::1]:1514", "--listen", "udp://127.0.0.1:6000", "--rates", "1000:3000:1000",
              "--step-time", "2.5", "--repeat", "3", "--preset", "cef", "--seed", "7", "--csv", "a b.csv"});
    // An assertion that ends the test, since the next line dereferences the plan.
    ASSERT_TRUE(read.ramp);
    const RampPlan& plan = *read.ramp;
    // The host loses the brackets of the URL, while plan.to further down keeps the address as it
    // was typed.
    EXPECT_EQ(plan.send.host, "::1");
    EXPECT_EQ(plan.send.port, 1514);
    EXPECT_EQ(plan.send.transport, TransportKind::Tcp);
    // No word above asks for numbering, and --sequence is refused as an option: the ramp turns it
    // on itself.
    EXPECT_TRUE(plan.send.sequence);
    EXPECT_TRUE(plan.send.traffic);
    EXPECT_EQ(plan.send.seed, std::optional<std::uint64_t>(7));
    EXPECT_EQ(plan.to, "tcp://[::1]:1514");
    ASSERT_TRUE(plan.listen);
    EXPECT_EQ(plan.listen->port, 6000);
    EXPECT_EQ(plan.rates, (std::vector<std::uint64_t>{1000, 2000, 3000}));
    // 2.5 has an exact binary form, so comparing doubles for equality holds here.
    EXPECT_EQ(plan.stepSeconds, 2.5);
    EXPECT_EQ(plan.repeats, 3u);
    // A shell reads the brackets of an IPv6 address as a pattern, so they are quoted.
    EXPECT_EQ(plan.commandLine,
              "pulsegram-ramp --to 'tcp://[::1]:1514' --listen udp://127.0.0.1:6000 --rates 1000:3000:1000 --step-time "
              "2.5 --repeat 3 --preset cef --seed 7 --csv 'a b.csv'");
    // Without a text or a template every message says what it is.
    const RampCommandLine plain = Read({"--to", "udp://127.0.0.1:5514", "--rates", "100"});
    ASSERT_TRUE(plain.ramp);
    EXPECT_EQ(plain.ramp->send.text, std::optional<std::string>("pulsegram-ramp test message"));
    // Without --listen there is no address to count arrivals at, and the plan says so with an
    // empty value.
    EXPECT_FALSE(plain.ramp->listen);
}

}  // namespace
}  // namespace pulsegram
