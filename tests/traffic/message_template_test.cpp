/*
 * Expands message templates and checks the text that comes out, the properties a template reports
 * about itself and the messages with which it refuses bad input. Expanded and Draws carry most
 * tests: both build a template, give it a seeded random source and return what it wrote, once or
 * many times. Fields that draw nothing are compared with exact text, while those that draw are
 * checked by range, shape, spread and weight. Because the seeds are fixed, even the checks on
 * frequencies give the same result on each run. One test pins the exact output of a seed, so it
 * fails on changes to the random source that the others would let pass.
 */
#include "syslog/traffic/message_template.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "syslog/traffic/dictionaries.h"
#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

// 09:03:07.123456 local time, 60 minutes ahead of UTC. The ${time} fields therefore show hour 09
// and the ${utc} fields hour 08 of the same instant.
const MessageTime kMoment = MessageTimeOf({2026, 12, 14, 9, 3, 7, 123456, 60});
// The run id and stream number that ${mark} writes, giving pg:5f3a09c2:2 followed by the message's
// number and send time.
const MarkStream kMark{"5f3a09c2", 2};

// Expands a template once, with defaults that fit the tables: number 17, a fixed send time, host
// fw-07. Passing nullptr as mark stands for a run that does not number its messages.
std::string Expanded(std::string_view text, std::uint64_t number = 17, const MarkStream* mark = &kMark,
                     std::uint64_t seed = 1) {
    LineFiles files;
    MessageTemplate made(text, files);
    SeededRandom random(seed);
    std::string out;
    made.Expand({number, kMoment, 1765771234567890, mark, "fw-07"}, random, out);
    return out;
}

// Many messages of one template, drawn from one source as a run draws them.
std::vector<std::string> Draws(std::string_view text, int count, LineFiles* files = nullptr) {
    // Used when the caller brings no LineFiles. A caller passes its own to have several calls
    // share the files already read.
    LineFiles own;
    MessageTemplate made(text, files ? *files : own);
    // One source for the whole series, so successive messages differ, and a fixed seed, so a count
    // or spread that passes once keeps passing.
    SeededRandom random(7);
    std::vector<std::string> out(static_cast<std::size_t>(count));
    for (std::string& one : out) made.Expand({1, kMoment, 0, nullptr}, random, one);
    return out;
}

TEST(MessageTemplate, FieldsThatDrawNothingAndTheTextAroundThem) {
    // Each row is expanded with and without a mark. Without one, ${mark} becomes empty and an
    // ${if-sequence:...} part vanishes with the text inside it, which is how the JSON row stays
    // valid without its comma, but ${seq} is still written. ${keep} writes its value where it
    // stands and ${let} writes nothing, so the sum row starts with "total"; naming a value twice
    // counts it twice, 40 + 2 + 40 = 82. Escapes are undone before filters run: \n in a choice
    // becomes a line break, which json then writes as \n again.
    const struct {
        std::string_view text;
        std::string expanded;
        // Without a numbered run.
        std::string unnumbered;
    } cases[] = {
        {"plain text", "plain text", "plain text"},
        {"", "", ""},
        {"n=${seq}", "n=17", "n=17"},
        {"devname=\"${hostname}\"", "devname=\"fw-07\"", "devname=\"fw-07\""},
        // A value's digits are the same for the same value, and another value's others.
        {"${hostname|digits:6} ${choice:fw-07|digits:6} ${choice:fw-08|digits:6} ${seq|digits:3}",
         "767624 767624 139413 185", "767624 767624 139413 185"},
        {"${mark}", "pg:5f3a09c2:2:17:1765771234567890", ""},
        {"{\"a\":1${if-sequence:,\"pg_mark\":\"${mark}\"}}",
         "{\"a\":1,\"pg_mark\":\"pg:5f3a09c2:2:17:1765771234567890\"}", "{\"a\":1}"},
        {"t=${time} u=${utc:rfc3339-ms} e=${time:epoch}",
         "t=2026-12-14T09:03:07.123456+01:00 u=2026-12-14T08:03:07.123Z e=1797235387",
         "t=2026-12-14T09:03:07.123456+01:00 u=2026-12-14T08:03:07.123Z e=1797235387"},
        {"${time:%H:%M:%S}|${utc:%H}", "09:03:07|08", "09:03:07|08"},
        // Escapes of the text, and a $ that starts no field.
        {"a\\tb\\nc\\rd\\\\e \\${seq} $5 DC01$", "a\tb\nc\rd\\e ${seq} $5 DC01$", "a\tb\nc\rd\\e ${seq} $5 DC01$"},
        // A choice of one is that one, its escapes undone.
        {"${choice:a\\,b\\*c\\}d\\|e}", "a,b*c}d|e", "a,b*c}d|e"},
        {"${int:5..5} ${int:007..7} ${int:-3..-3}", "5 007 -3", "5 007 -3"},
        {"${ipv4:192.0.2.7/32} ${ipv4:192.0.2.9..192.0.2.9} ${ipv6:2001:db8::1/128}", "192.0.2.7 192.0.2.9 2001:db8::1",
         "192.0.2.7 192.0.2.9 2001:db8::1"},
        // Filters, which keep a value from breaking the format around it.
        {"${choice:say \"hi\"\\, \\\\ now|json}", "say \\\"hi\\\", \\\\ now", "say \\\"hi\\\", \\\\ now"},
        {"${choice:a=b\\\\c|cef-value}", "a\\=b\\\\c", "a\\=b\\\\c"},
        {"${choice:a\\|b\\\\c|cef-header}", "a\\|b\\\\c", "a\\|b\\\\c"},
        {"${choice:a\\,b|csv} ${choice:a \"b\"|csv} ${choice:ab|csv}", "\"a,b\" \"a \"\"b\"\"\" ab",
         "\"a,b\" \"a \"\"b\"\"\" ab"},
        {"k=${choice:two words|kv} k=${choice:one|kv} k=${choice:a\"b|kv}", "k=\"two words\" k=one k=\"a\\\"b\"",
         "k=\"two words\" k=one k=\"a\\\"b\""},
        {"\"${choice:a\"b\\\\|quoted}\"", "\"a\\\"b\\\\\"", "\"a\\\"b\\\\\""},
        {"${choice:a\\tb|leef}", "a b", "a b"},
        {"${choice:Ab|upper}${choice:Ab|lower}${choice:a b|upper|kv}", "ABab\"A B\"", "ABab\"A B\""},
        {"${choice:x\\ny|json}", "x\\ny", "x\\ny"},
        // A value kept and written again, with its own filters and those of where it is written again.
        {"${keep:user:choice:Ann Lee|lower} (${same:user|upper}) ${same:user|kv}", "ann lee (ANN LEE) \"ann lee\"",
         "ann lee (ANN LEE) \"ann lee\""},
        {"${keep:m:mark}/${same:m}", "pg:5f3a09c2:2:17:1765771234567890/pg:5f3a09c2:2:17:1765771234567890", "/"},
        {"${keep:n:seq}${if-sequence: again ${same:n}}", "17 again 17", "17"},
        {"${let:in:int:40..40}${let:out:choice:2}total ${sum:in,out,in}: ${same:in} in, ${same:out} out",
         "total 82: 40 in, 2 out", "total 82: 40 in, 2 out"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expanded(c.text), c.expanded) << c.text;
        EXPECT_EQ(Expanded(c.text, 17, nullptr), c.unnumbered) << c.text;
    }
}

TEST(MessageTemplate, SaysWhetherItDrawsAndWhereItsMarkIs) {
    LineFiles files;
    // The four answers are separate. A mark inside ${if-sequence:...} is present but not needed,
    // as the part can be left out, while a bare ${mark} is both. ${seq} and ${time} draw nothing,
    // yet the text is not fixed because it changes from message to message.
    const struct {
        std::string_view text;
        bool draws, hasMark, needsMark, fixed;
    } cases[] = {
        {"text", false, false, false, true},
        {"${seq} ${time}", false, false, false, false},
        {"${mark}", false, true, true, false},
        {"${if-sequence: m=${mark}}", false, true, false, false},
        {"${if-sequence: u=${word}}", true, false, false, false},
        {"${int:1..2}", true, false, false, false},
    };
    for (const auto& c : cases) {
        const MessageTemplate made(c.text, files);
        EXPECT_EQ(made.Draws(), c.draws) << c.text;
        EXPECT_EQ(made.HasMark(), c.hasMark) << c.text;
        EXPECT_EQ(made.NeedsMark(), c.needsMark) << c.text;
        EXPECT_EQ(made.Fixed(), c.fixed) << c.text;
    }
}

// The promise of --seed: these bytes on every machine and with every standard library. A change
// to the random source or to how a field draws breaks it, and must be a choice, not an accident.
TEST(MessageTemplate, ASeedGivesTheseMessagesEverywhere) {
    // Puts one of each common drawing field into a single template. Since they share one source, a
    // field that took more or fewer random values than before would also change the fields after
    // it.
    const std::string_view text =
        "${int:1..1000} ${ipv4:10.0.0.0/8} ${ipv6:2001:db8::/32} ${choice:a*3,b,c} ${word:users} ${hex:12} ${uuid}";
    LineFiles files;
    MessageTemplate made(text, files);
    SeededRandom random(42);
    // Three messages and not one, so that the state in which the source is left after a message is
    // pinned as well.
    std::vector<std::string> out(3);
    for (std::string& one : out) made.Expand({1, kMoment, 0, nullptr}, random, one);
    EXPECT_EQ(out, (std::vector<std::string>{
                       "84 10.97.4.217 2001:db8:39e4:99a1:ecb8:ad47:3b3:60a1 c rthompson 2bdd56a55845 "
                       "d99a2743-ebe6-4087-82e9-6e726e97647e",
                       "584 10.174.181.58 2001:db8:73af:8965:cd0f:eda9:3006:c6b6 a qmiller af77669b86a5 "
                       "9de4159e-da9c-4f95-99f4-b354ec3844d4",
                       "708 10.181.52.76 2001:db8:9dbb:98d9:2dd4:705a:aba5:de2b a nwright 0fa7c99ad839 "
                       "7d3babc0-d1e2-4440-a624-536f5ad584d4"}));
    // Another seed, another connection or another block of the same seed, draw others; the same
    // block of the same connection draws the same again.
    const auto first = [&](SeededRandom source) {
        // The source is taken by value, so the lambda works on its own copy and gives the first
        // message of that source.
        std::string one;
        made.Expand({1, kMoment, 0, nullptr}, source, one);
        return one;
    };
    const std::string block = first(SeededRandom::OfBlock(42, 1, 0));
    EXPECT_EQ(first(SeededRandom::OfBlock(42, 1, 0)), block);
    EXPECT_NE(first(SeededRandom::OfBlock(43, 1, 0)), block);
    EXPECT_NE(first(SeededRandom::OfBlock(42, 2, 0)), block);
    EXPECT_NE(first(SeededRandom::OfBlock(42, 1, 1)), block);
    // Compared with out[0], the first message of seed 42, which is the one at the same place in
    // its series.
    EXPECT_NE(first(SeededRandom(43)), out[0]);
}

TEST(MessageTemplate, IntegersAreInTheirRangeAtBothEndsAndPaddedToTheBoundsWidth) {
    // The wider of the two written bounds sets the width: 1..040 pads to three digits, so 7 comes
    // out as 007. A width of 0 means that the length is not checked, as for -5..5, where the sign
    // changes it.
    const struct {
        std::string_view text;
        long long low, high;
        std::size_t width;
    } cases[] = {
        {"${int:001..500}", 1, 500, 3},
        {"${int:1..040}", 1, 40, 3},
        {"${int:-5..5}", -5, 5, 0},
        {"${int:0..1}", 0, 1, 0},
    };
    for (const auto& c : cases) {
        std::set<long long> seen;
        // The largest range has 500 values, so 20000 draws give each about 40 chances, enough for
        // every one to turn up.
        for (const std::string& value : Draws(c.text, 20000)) {
            if (c.width > 0) {
                EXPECT_EQ(value.size(), c.width) << c.text << ": " << value;
            }
            // std::stoll reads base 10 unless told otherwise, so "040" is 40 and not the octal 32.
            const long long number = std::stoll(value);
            EXPECT_GE(number, c.low) << c.text;
            EXPECT_LE(number, c.high) << c.text;
            seen.insert(number);
        }
        // With the bounds checked above, the count of distinct values shows that none is missing:
        // -5..5 must give 5 - (-5) + 1 = 11, both ends included.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low + 1)) << c.text;
    }
}

TEST(MessageTemplate, AddressesAreHostsOfTheirNets) {
    const struct {
        std::string_view text;
        std::set<std::string> all;
    } cases[] = {
        // A net of hosts leaves out its own address and its broadcast; /31 and /32 have no such.
        {"${ipv4:192.0.2.0/30}", {"192.0.2.1", "192.0.2.2"}},
        {"${ipv4:192.0.2.0/31}", {"192.0.2.0", "192.0.2.1"}},
        {"${ipv4:192.0.2.77/30}", {"192.0.2.77", "192.0.2.78"}},
        {"${ipv4:10.0.0.254..10.0.1.1}", {"10.0.0.254", "10.0.0.255", "10.0.1.0", "10.0.1.1"}},
        {"${ipv4:10.0.0.1/32,192.0.2.1/32}", {"10.0.0.1", "192.0.2.1"}},
        {"${ipv6:2001:db8::/127}", {"2001:db8::", "2001:db8::1"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> drawn = Draws(c.text, 2000);
        // Comparing whole sets catches both faults at once: an address that should not occur and
        // one that never came.
        EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()), c.all) << c.text;
    }
    // In a large net: the prefix kept, the rest varied.
    for (const std::string& address : Draws("${ipv6:2001:db8:aa00::/40}", 1000)) {
        // Parsed to bytes first, because the text of an IPv6 address can shorten its zeros and a
        // comparison of prefixes as text would depend on that. A /40 fixes the first five bytes,
        // the ones checked here.
        unsigned char bytes[16];
        ASSERT_EQ(inet_pton(AF_INET6, address.c_str(), bytes), 1) << address;
        EXPECT_EQ(bytes[0], 0x20);
        EXPECT_EQ(bytes[1], 0x01);
        EXPECT_EQ(bytes[2], 0x0d);
        EXPECT_EQ(bytes[3], 0xb8);
        EXPECT_EQ(bytes[4], 0xaa);
    }
    const std::vector<std::string> wide = Draws("${ipv4:10.0.0.0/8}", 1000);
    // Among some 16.7 million hosts, 1000 draws should hardly ever repeat, so 990 leaves room for
    // chance but not for a generator that varies just one or two octets.
    EXPECT_GT(std::set<std::string>(wide.begin(), wide.end()).size(), 990u);
}

// A format that writes one value twice writes what was drawn for this message, not another draw
// nor the last message's.
TEST(MessageTemplate, AKeptValueIsTheOneDrawnInTheSameMessage) {
    // The third address is a fresh draw from the same net, placed between two uses of the kept one
    // to show that drawing again does not replace it.
    const std::vector<std::string> drawn =
        Draws("${keep:real:ipv4:10.0.0.0/8}/${int:1..65535} (${same:real}) ${ipv4:10.0.0.0/8} ${same:real}", 2000);
    std::set<std::string> kept;
    for (const std::string& message : drawn) {
        std::smatch parts;
        // Groups 1, 2 and 4 are the kept address and must agree. Group 3 is the separate draw and
        // is not compared, since it may by chance be equal.
        ASSERT_TRUE(std::regex_match(message, parts, std::regex(R"((\S+)/\d+ \((\S+)\) (\S+) (\S+))"))) << message;
        EXPECT_EQ(parts[1], parts[2]) << message;
        EXPECT_EQ(parts[1], parts[4]) << message;
        kept.insert(parts[1]);
    }
    // The kept address has to change between messages. One that was held over from the first
    // message would pass the comparisons above but leave a single entry here.
    EXPECT_GT(kept.size(), 1900u);
    // A kept field passes on the properties of the field inside it: ${int} makes the template
    // draw, ${seq} does not, and ${mark} makes it need a mark.
    LineFiles files;
    EXPECT_TRUE(MessageTemplate("${keep:a:int:1..9}", files).Draws());
    EXPECT_FALSE(MessageTemplate("${keep:a:seq} ${same:a}", files).Draws());
    EXPECT_TRUE(MessageTemplate("${keep:a:mark}", files).NeedsMark());
    // ${let} writes nothing, so the message begins with the sum. The first range goes up to 10^12,
    // beyond 32 bits, so an addition in a narrower type would show.
    for (const std::string& message :
         Draws("${let:a:int:0..1000000000000}${let:b:int:0..99}${sum:a,b} ${same:a} ${same:b}", 1000)) {
        std::istringstream numbers(message);
        long long total = 0, a = 0, b = 0;
        numbers >> total >> a >> b;
        EXPECT_EQ(total, a + b) << message;
    }
}

TEST(MessageTemplate, WeightsSayHowOftenEachComes) {
    std::map<std::string, int> counts;
    for (const std::string& value : Draws("${choice:GET*8,POST*2}", 20000)) ++counts[value];
    // Weights 8 and 2 make 10 shares, so GET should come 20000 * 8 / 10 = 16000 times. The
    // standard deviation is about 57, which puts the margin of 400 at roughly seven of them.
    EXPECT_NEAR(counts["GET"], 16000, 400);
    EXPECT_NEAR(counts["POST"], 4000, 400);
    counts.clear();
    for (const std::string& value : Draws("${ipv4:10.0.0.1/32*3,10.0.0.2/32}", 20000)) ++counts[value];
    // An entry without a weight counts as 1, so the shares are 3 and 1 and the first address gets
    // three quarters of the draws.
    EXPECT_NEAR(counts["10.0.0.1"], 15000, 400);
    EXPECT_NEAR(counts["10.0.0.2"], 5000, 400);
}

TEST(MessageTemplate, UuidsHexAndWordsHaveTheirShapeAndVary) {
    // The fixed 4 is the version of a random UUID, and the group after it must begin with 8, 9, a
    // or b, its variant.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::vector<std::string> uuids = Draws("${uuid}", 1000);
    for (const std::string& value : uuids) EXPECT_TRUE(std::regex_match(value, uuid)) << value;
    EXPECT_EQ(std::set<std::string>(uuids.begin(), uuids.end()).size(), uuids.size());
    for (const std::string& value : Draws("${hex:40}", 100))
        EXPECT_TRUE(std::regex_match(value, std::regex("[0-9a-f]{40}"))) << value;
    const Dictionary* users = FindDictionary("users");
    ASSERT_NE(users, nullptr);
    const std::set<std::string> known(users->words.begin(), users->words.end());
    const std::vector<std::string> drawn = Draws("${word:users}", 1000);
    for (const std::string& value : drawn) EXPECT_EQ(known.count(value), 1u) << value;
    // Shows that the draws are spread over the dictionary, which needs more than 500 different
    // words for this to hold.
    EXPECT_GT(std::set<std::string>(drawn.begin(), drawn.end()).size(), 500u);
}

TEST(MessageTemplate, LinesOfAFileWithoutTheirLineEnds) {
    // A writable array and not a string literal, as mkstemp puts the real name in place of the
    // XXXXXX.
    char path[] = "/tmp/pulsegram-lines-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    // Binary mode keeps the bytes as written. The three cases are a line ending in \r\n, an empty
    // line, which must not become a value, and a last line without an end. The stream is a
    // temporary, so the file is written out and closed before it is read below.
    std::ofstream(path, std::ios::binary) << "alice\r\n\nbob\ncarol";
    LineFiles files;
    const std::vector<std::string> drawn = Draws("${line:" + std::string(path) + "}", 300, &files);
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()), (std::set<std::string>{"alice", "bob", "carol"}));
    // The file is read once for every template that names it.
    std::ofstream(path, std::ios::binary) << "dave\n";
    // The same LineFiles is passed again, so the lines read first are still used although the file
    // now holds just "dave".
    EXPECT_NE(Draws("${line:" + std::string(path) + "}", 1, &files)[0], "dave");
    std::remove(path);
}

TEST(MessageTemplate, WhatItCannotUseIsRefusedWithWhereAndWhy) {
    // The whole message is compared, as it is what the user sees. Positions count from 1: in "a
    // ${seq" the field opens at byte 3. An error inside ${keep:a:int:5} is reported for ${int:5},
    // the part that is wrong. A value kept inside ${if-sequence:...} cannot be used outside it,
    // because that part may be left out.
    const struct {
        std::string_view text;
        std::string error;
    } cases[] = {
        {"a ${seq", "${ at byte 3 of the template has no } to close it."},
        {"${nope}",
         "${nope}: there is no field \"nope\"; there are seq, hostname, mark, if-sequence, time, utc, int, ipv4, "
         "ipv6, choice, line, word, uuid, hex, keep, let, same and sum."},
        {"${seq:1}", "${seq:1}: this field takes no argument."},
        {"${int:5..1}", "${int:5..1}: the first bound is above the second."},
        {"${int:5}", "${int:5}: give a range, such as ${int:1..100} or ${int:001..500}."},
        {"${int:a..5}", "${int:a..5}: \"a\" is not a whole number of 64 bits."},
        {"${int:-5..05}", "${int:-5..05}: a range below 0 is not padded with zeros."},
        {"${ipv4:10.0.0.0/33}", "${ipv4:10.0.0.0/33}: \"10.0.0.0/33\" has no prefix length from 0 to 32."},
        {"${ipv4:10.0.0.256}", "${ipv4:10.0.0.256}: \"10.0.0.256\" is not an IPv4 address."},
        {"${ipv4:10.0.0.9..10.0.0.5}",
         "${ipv4:10.0.0.9..10.0.0.5}: the range 10.0.0.9..10.0.0.5 ends before it starts."},
        {"${ipv6:10.0.0.0/8}", "${ipv6:10.0.0.0/8}: \"10.0.0.0\" is not an IPv6 address."},
        {"${ipv4}", "${ipv4}: give a net or a range, such as ${ipv4:10.0.0.0/8} or ${ipv4:10.0.0.5..10.0.0.9}."},
        {"${choice:a*0}",
         "${choice:a*0}: the weight after * in \"a*0\" must be a whole number from 1 to 1000000 (write "
         "\\* for a star)."},
        {"${choice:a\\qb}", "${choice:a\\qb}: \\q is no escape; write \\\\ for a backslash."},
        {"${word:klingon}",
         "${word:klingon}: there is no dictionary \"klingon\"; there are english, users, "
         "first-names, last-names, countries, user-agents."},
        {"${hex:0}", "${hex:0}: give how many digits, from 1 to 256, such as ${hex:16}."},
        {"${time:iso}",
         "${time:iso}: unknown time layout \"iso\": give one of rfc3339, rfc3339-ms, rfc3164, clf, "
         "epoch, epoch-ms, epoch-us, epoch-ns, or a pattern such as %Y/%m/%d %H:%M:%S."},
        {"${seq|rot13}",
         "${seq|rot13}: unknown filter \"rot13\": give one of json, cef-header, cef-value, leef, csv, kv, quoted, "
         "upper, lower, digits:N."},
        {"${seq|digits:20}", "${seq|digits:20}: the filter \"digits:20\" takes how many digits, from 1 to 19."},
        {"${seq|digits:}", "${seq|digits:}: the filter \"digits:\" takes how many digits, from 1 to 19."},
        {"${line:/nonexistent/users.txt}",
         "${line:/nonexistent/users.txt}: cannot open it: No such file or directory."},
        {"${line:/dev/null}", "${line:/dev/null}: it is not a regular file."},
        {"${keep:a}",
         "${keep:a}: give a name of letters, digits, - and _, and a field, such as "
         "${keep:client:ipv4:10.0.0.0/8}."},
        {"${keep:a b:seq}",
         "${keep:a b:seq}: give a name of letters, digits, - and _, and a field, such as "
         "${keep:client:ipv4:10.0.0.0/8}."},
        {"${keep:a:seq}${keep:a:seq}", "${keep:a:seq}: a value is kept as \"a\" already."},
        {"${keep:a:int:5}", "${int:5}: give a range, such as ${int:1..100} or ${int:001..500}."},
        {"${let:a}",
         "${let:a}: give a name of letters, digits, - and _, and a field, such as "
         "${let:client:ipv4:10.0.0.0/8}."},
        {"${let:a:seq}${sum:a,b}",
         "${sum:a,b}: nothing before it is kept as \"b\"; keep the numbers first, such as ${let:sent:int:0..9999}."},
        {"${sum}", "${sum}: give the names of the numbers kept, such as ${sum:sent,received}."},
        {"${same:a} ${keep:a:seq}",
         "${same:a}: nothing before it is kept as \"a\"; keep a value first, such as ${keep:a:ipv4:10.0.0.0/8}."},
        {"${if-sequence:${keep:a:seq}} ${same:a}",
         "${same:a}: nothing before it is kept as \"a\"; keep a value first, such as ${keep:a:ipv4:10.0.0.0/8}."},
        {"tab\\x", "The template's text: \\x is no escape; write \\\\ for a backslash."},
        {"end\\", "The template's text: it ends with a lone backslash; write \\\\ for one."},
    };
    for (const auto& c : cases) {
        LineFiles files;
        try {
            MessageTemplate(c.text, files);
            // Reached only when the constructor did not throw; without it a template wrongly
            // accepted would pass unnoticed.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const ETemplateError& error) {
            EXPECT_EQ(error.what(), c.error) << c.text;
        }
    }
}

}  // namespace
}  // namespace pulsegram
