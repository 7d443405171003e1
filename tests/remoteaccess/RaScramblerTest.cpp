// The scrambled text of the remote-access store, checked against the test
// side's own reading and writing of the format with the shared key table.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "RigScrambledText.h"
#include "remoteaccess/RaScrambler.h"
#include "suitedata/RaKeyTable.h"

namespace {

// Checks ScrambleText and UnscrambleText separately, each against the rig's own counterpart, so
// that a mistake made alike in both directions cannot cancel itself out. Scrambled text is a row
// of hex pairs: a start index into the key table, a byte whose low two bits count the fillers, the
// fillers, and then one pair per character, XORed with the table at a running index. The two
// wrappers here fill their buffers with 'X' first, so that a missing terminator shows in the text
// they return.
std::string Scramble(const std::string& plain)
{
    char output[kScrambledBufferChars + 16];
    memset(output, 'X', sizeof(output));
    ScrambleText(plain.c_str(), output);
    return output;
}

// The count can exceed the length of the text, since dropped characters are counted too: "my pass"
// gives 7 and "mypass".
struct Unscrambled {
    int count;
    std::string text;
};

// Offers the function only capacity bytes of a buffer that is eight bytes longer, so a write just
// past the end hits an 'X' instead of foreign memory. The text is taken up to the first zero,
// which must lie within the capacity.
Unscrambled Unscramble(const std::string& scrambled, int capacity)
{
    std::string buffer(capacity + 8, 'X');
    Unscrambled result;
    result.count = UnscrambleText(scrambled.c_str(), &buffer[0], capacity);
    result.text = buffer.c_str();
    EXPECT_LT(static_cast<int>(result.text.size()), capacity) << "the output overran its capacity";
    EXPECT_EQ('X', buffer[capacity]) << "a byte behind the capacity was written";
    return result;
}

TEST(RaKeyTable, HoldsItsPrintableCharactersOnce)
{
    // strlen stops at the first zero, so equal lengths also rule out a zero inside the table.
    EXPECT_EQ(static_cast<size_t>(kRaKeyTableLength), strlen(g_raKeyTable));
    EXPECT_EQ(rig::RaKeyTable(), std::string(g_raKeyTable));
    for (int i = 0; i < kRaKeyTableLength; ++i)
        EXPECT_TRUE(g_raKeyTable[i] > ' ' && g_raKeyTable[i] <= '~') << i;
}

// What the agent and the web service read back: header, filler, then the text.
TEST(ScrambleText, WritesTheFormatTheServiceReads)
{
    const std::string plains[] = {"", "p", "Host pw 15chars", std::string(40, 'z')};
    for (const std::string& plain : plains) {
        std::string scrambled = Scramble(plain);
        SCOPED_TRACE(plain);
        ASSERT_EQ(0u, scrambled.size() % 2);
        for (char c : scrambled)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << scrambled;
        // Digits 2 and 3 are the second header byte. Only its low two bits are the filler count,
        // so the rest is masked off.
        int fillers = std::stoi(scrambled.substr(2, 2), NULL, 16) & 3;
        // Four header digits, then two for each filler and each character: one character behind
        // two fillers makes 4 + 4 + 2 = 10.
        EXPECT_EQ(4 + 2 * fillers + 2 * plain.size(), scrambled.size());
        std::string back;
        ASSERT_TRUE(rig::UnscrambleForTest(scrambled, &back));
        EXPECT_EQ(plain, back);
        // The same text always scrambles the same way.
        EXPECT_EQ(scrambled, Scramble(plain));
    }
}

// What the agent and the web service compute for plain from the settings file
// alone: the C runtime's own generator (srand with the file's seed, then
// rand) gives the start index and the filler count (the first number), the
// selector's high bits (the second) and one filler byte per further number;
// the text follows, XOR the file's key table from the start index, as far as
// the 254 bytes allow.
std::string ScrambledFromTheSettingsFile(const std::string& plain)
{
    srand(rig::RaScrambleSeed());
    int first = rand();
    int fillers = first & 3;
    int selector = (rand() & 252) | fillers;
    char header[16];
    snprintf(header, sizeof(header), "%02x%02x", first & 255, selector);
    std::string text(header);
    for (int i = 0; i < fillers; ++i) {
        snprintf(header, sizeof(header), "%02x", rand() & 255);
        text += header;
    }
    return text + rig::ScrambleForTest(plain.substr(0, 252 - fillers), first & 255, 0).substr(4);
}

// The longest text that is scrambled whole.
size_t ScrambledCapacity()
{
    srand(rig::RaScrambleSeed());
    return 252 - (rand() & 3);
}

// Pinned to the settings file: another generator (or other constants) gives
// texts that the agent and the web service read as other passwords.
TEST(ScrambleText, GivesWhatTheSettingsFileDetermines)
{
    const std::string plains[] = {"", "p", "Host pw 15chars", std::string(ScrambledCapacity(), 'c'),
                                  std::string(300, 'o')};
    for (const std::string& plain : plains)
        EXPECT_EQ(ScrambledFromTheSettingsFile(plain), Scramble(plain)) << plain.size();
}

TEST(ScrambleText, KeepsToItsCapacity)
{
    std::string plain;
    for (int i = 0; i < 300; ++i)
        plain.push_back(static_cast<char>('a' + i % 26));
    std::string scrambled = Scramble(plain);
    EXPECT_LE(scrambled.size(), static_cast<size_t>(kScrambledMaxChars));
    int fillers = std::stoi(scrambled.substr(2, 2), NULL, 16) & 3;
    std::string back;
    ASSERT_TRUE(rig::UnscrambleForTest(scrambled, &back));
    // Header, fillers and text share 254 bytes, so each filler costs one character: with three of
    // them the first 249 characters survive and the rest is cut.
    EXPECT_EQ(plain.substr(0, 252 - fillers), back);
}

struct UnscrambleCase {
    const char* name;
    std::string scrambled;
    int capacity;
    int count;
    std::string text;
};

class UnscrambleTextCases : public ::testing::TestWithParam<UnscrambleCase> {};

TEST_P(UnscrambleTextCases, GivesTheTextAndItsCount)
{
    const UnscrambleCase& c = GetParam();
    Unscrambled result = Unscramble(c.scrambled, c.capacity);
    EXPECT_EQ(c.count, result.count);
    EXPECT_EQ(c.text, result.text);
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A text whose start index is written with a sign, which "%X" accepts:
// "-F" reads as 0xFFFFFFF1, and the running index starts at that value
// modulo the table's length, inside the table.
std::string SignedStartIndex(const std::string& plain)
{
    const unsigned int start = 0xFFFFFFF1u % kRaKeyTableLength;
    return "-F00" + rig::ScrambleForTest(plain, static_cast<int>(start), 0).substr(4);
}

// The character that a pair which does not parse (0) stands for at index i.
std::string TableAt(int index)
{
    return std::string(1, g_raKeyTable[index]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnscrambleTextCases,
    ::testing::Values(
        UnscrambleCase{"Plain", rig::ScrambleForTest("s3cret", 17, 0), 16, 6, "s3cret"},
        UnscrambleCase{"ThreeFillers", rig::ScrambleForTest("s3cret", 255, 3, 0xA8), 16, 6, "s3cret"},
        UnscrambleCase{"UpperCaseDigits", "0500" + std::string("7A"), 16, 1,
                       std::string(1, static_cast<char>(0x7A ^ g_raKeyTable[5]))},
        UnscrambleCase{"EmptyText", "", 16, 0, ""},
        UnscrambleCase{"HeaderOnly", rig::ScrambleForTest("", 3, 0), 16, 0, ""},
        UnscrambleCase{"ShorterThanItsFiller", "0a02" "5a", 16, 0, ""},
        UnscrambleCase{"FillerButNoText", "0a02" "5a5b", 16, 0, ""},
        UnscrambleCase{"SpaceDroppedButCounted", rig::ScrambleForTest("my pass", 40, 1), 16, 7, "mypass"},
        UnscrambleCase{"WhiteSpaceAndZeroDropped", rig::ScrambleForTest(std::string("a\tb\r\nc\v\f\0d", 10), 0, 2),
                       32, 10, "abcd"},
        UnscrambleCase{"SixteenByteFieldKeepsFifteen", rig::ScrambleForTest("0123456789abcdefghij", 9, 1), 16, 15,
                       "0123456789abcde"},
        UnscrambleCase{"CapacityOne", rig::ScrambleForTest("abc", 9, 1), 1, 0, ""},
        UnscrambleCase{"UnparsablePairIsZero", "0000" "zz", 16, 1, TableAt(0)},
        UnscrambleCase{"SignedStartIndexStaysInTheTable", SignedStartIndex("ng!"), 16, 3, "ng!"},
        UnscrambleCase{"LastSingleDigitParsedAlone",
                       rig::ScrambleForTest("ab", 7, 0) + "4", 16, 3,
                       std::string("ab") + static_cast<char>(4 ^ g_raKeyTable[9])},
        // A long text wraps the running index at the end of the 992-character table.
        UnscrambleCase{"IndexWrapsAtTheTableEnd", rig::ScrambleForTest(Repeat("wrap", 200), 250, 0), 1000, 800,
                       Repeat("wrap", 200)}),
    [](const ::testing::TestParamInfo<UnscrambleCase>& info) { return std::string(info.param.name); });

} // namespace
