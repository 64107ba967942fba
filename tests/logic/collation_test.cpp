/*
 * Checks that Collation orders texts as the platform's strxfrm keys do under a named locale. The
 * pair tests confirm an expected sign against those keys first and then ask Collation in both
 * directions. The self-check tests hand Collation a key function that departs from strxfrm for
 * some texts, then look at the mode it settles on and at whether its order still follows that
 * function. The locale is set before Collation is asked for or built, because the keys depend on
 * the locale in force.
 */
#include "logic/collation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "support/collation_locale.h"

namespace pulsegram {
namespace {

// Comparisons promise only the sign of their result, not its size, so both sides are brought to
// -1, 0 or 1 before they are matched: 7 gives 1 - 0 and -7 gives 0 - 1.
int Sign(int value) { return (value > 0) - (value < 0); }

// The order the platform's own keys give, which every comparison must reproduce.
std::string StrxfrmKey(const std::string& text) {
    const std::string terminated = text.c_str();  // the key ends where a C string does
    // The call without a buffer only measures. One byte more is reserved for the terminating zero
    // that the second call writes, and the resize to the returned length drops it again, so it
    // takes no part in comparisons.
    std::string key(std::strxfrm(nullptr, terminated.c_str(), 0) + 1, '\0');
    key.resize(std::strxfrm(key.data(), terminated.c_str(), key.size()));
    return key;
}

int KeyOrder(const std::string& text1, const std::string& text2) {
    return Sign(StrxfrmKey(text1).compare(StrxfrmKey(text2)));
}

struct PairCase {
    const char* name;
    std::string text1;
    std::string text2;
    int expectedSign;
};

class CollationPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(CollationPairTest, OrdersAsTheLocalesKeys) {
    const PairCase& c = GetParam();
    const ScopedLocale locale("en_US.UTF-8");
    const Collation& collation = Collation::Current();
    // Guards the table rather than Collation: if the installed locale orders the pair otherwise,
    // the test stops here and does not blame the class.
    ASSERT_EQ(KeyOrder(c.text1, c.text2), c.expectedSign) << "the platform's keys changed their mind";
    EXPECT_EQ(Sign(collation.Compare(c.text1, c.text2)), c.expectedSign);
    EXPECT_EQ(Sign(collation.Compare(c.text2, c.text1)), -c.expectedSign);
}

// Built from a count and a character, because a std::string made from a literal that starts with a
// zero byte would be empty.
const std::string kZeroByte(1, '\0');

// A negative sign puts the first text before the second. "12/1/2025" precedes "9/30/2025" because
// no date is parsed and 1 sorts before 9. "a-c" follows "ab" because the letters c and b decide
// before the hyphen does. In the zero byte case both texts end after "a", so the expected sign is
// 0.
INSTANTIATE_TEST_SUITE_P(
    EnUs, CollationPairTest,
    ::testing::Values(
        PairCase{"LowerCaseFirst", "a", "A", -1}, PairCase{"CaseBeforeLaterLetters", "Ab", "ac", -1},
        PairCase{"LetterBeforeUpperCaseNeighbour", "apple", "Banana", -1},
        PairCase{"SpaceWeighsLeastButBeforeLetters", "ab", "a b", 1}, PairCase{"SpaceBeforeHyphen", "a b", "a-b", -1},
        PairCase{"PunctuationIgnoredFirst", "a-c", "ab", 1}, PairCase{"TrailingSpace", "a", "a ", -1},
        PairCase{"LeadingSpace", " a", "a", -1}, PairCase{"TabAndSpace", "a\tb", "a b", -1},
        PairCase{"DigitsBeforeLetters", "9", "a", -1}, PairCase{"DigitsAsText", "10", "9", -1},
        PairCase{"DateTimesAsText", "12/1/2025 08:00:00", "9/30/2025 08:00:00", -1},
        PairCase{"PrefixFirst", "ab", "abc", -1}, PairCase{"EmptyBeforeSpace", "", " ", -1},
        PairCase{"EmptyBeforeLetter", "", "a", -1}, PairCase{"Equal", "Syslogd", "Syslogd", 0},
        PairCase{"EndsAtZeroByte", "a" + kZeroByte + "b", "a", 0},
        PairCase{"AccentAfterPlainLetter", "e", "\xC3\xA9", -1},
        PairCase{"AccentBeforeNextLetter", "\xC3\xA9", "f", -1},
        PairCase{"AccentWeighsMoreThanCase", "\xC3\xA9", "E", 1},
        PairCase{"AccentsWeighAfterLetters", "resume", "r\xC3\xA9sum\xC3\xA9", -1},
        PairCase{"SharpSAfterDoubleS", "ss", "\xC3\x9F", -1}, PairCase{"UmlautAfterPlain", "arger", "\xC3\x84rger", -1},
        PairCase{"BlankBeforeAccentMixed", "0 \xC3\xA9", "0\xC3\xA9", -1},
        PairCase{"LongTextsDifferLate", "Auto message number 00000001", "Auto message number 00000002", -1},
        PairCase{"LongTextsDifferInCaseOnly", "Auto message number 00000001", "auto message number 00000001", 1},
        PairCase{"ContractionLMiddleDot", "l\xC2\xB7l", "ll", 1},
        PairCase{"ThreeByteCharacter", "x\xE2\x82\xAC", "x", 1}, PairCase{"BrokenUtf8", "\xC3", "a", -1},
        PairCase{"Cyrillic", "\xD0\x99", "z", 1}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

// Current must answer for the locale in force when it is called. The block ends the first
// ScopedLocale before the second one names C.
TEST(CollationTest, SelfCheckKeepsTheModelForEnUsAndByteOrderForC) {
    {
        const ScopedLocale locale("en_US.UTF-8");
        EXPECT_EQ(Collation::Current().GetMode(), Collation::Mode::Model);
    }
    const ScopedLocale locale("C");
    const Collation& collation = Collation::Current();
    EXPECT_EQ(collation.GetMode(), Collation::Mode::Bytes);
    // B is 0x42 and a is 0x61, so bytes put B first, where en_US sorts by letter and puts a first.
    EXPECT_LT(collation.Compare("B", "a"), 0);
    // The first byte of the accented letter is 0xC3, above the 0x66 of f. Bytes must be compared
    // as unsigned: as a signed char it would be negative and come first.
    EXPECT_LT(collation.Compare("f", "\xC3\xA9"), 0);
    EXPECT_EQ(collation.Compare("a" + kZeroByte + "b", "a"), 0);
}

// Key functions that strxfrm's form allows but the character model cannot follow.
std::size_t SwappedSingleWeights(char* dest, const char* src, std::size_t n) {
    // The key of "q" alone is that of "r": a wrong weight table for one character.
    return std::strxfrm(dest, std::strcmp(src, "q") == 0 ? "r" : src, n);
}

// Copies src with every from turned into to, of the same length.
std::string Replaced(const char* src, std::string_view from, std::string_view to) {
    // One pass from left to right that does not look again at what it has put in, so "cha" becomes
    // "zza". The searched text must not be empty, or the position would never advance.
    std::string text;
    for (const char* at = src; *at != '\0';) {
        if (std::string_view(at).starts_with(from)) {
            text += to;
            at += from.size();
        } else {
            text += *at++;
        }
    }
    return text;
}

std::size_t ContractedPair(char* dest, const char* src, std::size_t n) {
    // "ch" sorts as "zz" wherever it appears, as if it were one letter after "z".
    return std::strxfrm(dest, Replaced(src, "ch", "zz").c_str(), n);
}

std::size_t ContractedAccent(char* dest, const char* src, std::size_t n) {
    // An "x" before "é" turns into "y": only the pair checks of "é" can see it.
    return std::strxfrm(dest, Replaced(src, "x\xC3\xA9", "y\xC3\xA9").c_str(), n);
}

// Takes the same two steps as StrxfrmKey, but measures with makeKey as well, since a changed text
// can have a key of another length.
std::string KeyOf(Collation::KeyFunction makeKey, const std::string& text) {
    std::string key(makeKey(nullptr, text.c_str(), 0) + 1, '\0');
    key.resize(makeKey(key.data(), text.c_str(), key.size()));
    return key;
}

// The two texts must be a pair that makeKey and strxfrm order differently. The test insists on
// this, because a pair they agree on would pass whichever of them Collation followed.
struct FaultCase {
    const char* name;
    Collation::KeyFunction makeKey;
    Collation::Mode expectedMode;
    std::string text1;
    std::string text2;
};

class CollationSelfCheckTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CollationSelfCheckTest, ModelThatDisagreesWithTheKeysIsNotUsed) {
    const FaultCase& c = GetParam();
    const ScopedLocale locale("en_US.UTF-8");
    // Constructed here instead of fetched through Current, so that the self-check runs against
    // this case's key function.
    const Collation collation(c.makeKey);
    EXPECT_EQ(collation.GetMode(), c.expectedMode);
    // Whichever way the texts are read, they order as the key function says.
    const int expected = Sign(KeyOf(c.makeKey, c.text1).compare(KeyOf(c.makeKey, c.text2)));
    ASSERT_NE(expected, Sign(KeyOrder(c.text1, c.text2))) << "the case does not tell the key functions apart";
    EXPECT_EQ(Sign(collation.Compare(c.text1, c.text2)), expected);
    EXPECT_EQ(Sign(collation.Compare(c.text2, c.text1)), -expected);
}

// "q" takes the key of "r" and moves from before "qa" to behind it. "cha" is keyed as "zza" and
// moves behind "cz". In the last case x before the accent is keyed as y, which moves the text
// behind "xf"; the mode stays Model there, yet the order must still be that of the key function.
INSTANTIATE_TEST_SUITE_P(
    Faults, CollationSelfCheckTest,
    ::testing::Values(FaultCase{"WrongWeightOfOneCharacter", SwappedSingleWeights, Collation::Mode::Keys, "q", "qa"},
                      FaultCase{"ContractionOfTwoLetters", ContractedPair, Collation::Mode::Keys, "cha", "cz"},
                      FaultCase{"ContractionWithAnAccent", ContractedAccent, Collation::Mode::Model, "x\xC3\xA9",
                                "xf"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// The choice is made for each text, not for the whole collation: the accent whose pair check fails
// sends its text to key bytes, while the other accented letter and plain ASCII stay with the
// model.
TEST(CollationSelfCheckTest, ARejectedCharacterIsReadFromKeysAndTheRestFromTheModel) {
    const ScopedLocale locale("en_US.UTF-8");
    const Collation collation(ContractedAccent);
    KeyStorage storage;
    EXPECT_EQ(collation.Stream("\xC3\xA9t\xC3\xA9", storage).level, KeyStream::kKeyBytes);
    EXPECT_NE(collation.Stream("\xC3\xB1o", storage).level, KeyStream::kKeyBytes);
    EXPECT_NE(collation.Stream("plain", storage).level, KeyStream::kKeyBytes);
}

}  // namespace
}  // namespace pulsegram
