// The text set answers membership as the comparison it stands for: the C
// locale's ASCII case folding, or lstrcmpiW; and it keeps every member while
// it grows.
#include <gtest/gtest.h>
#include <string>
#include <wchar.h>
#include "util/TextSet.h"

namespace {

struct TextPair {
    const char* name;
    const wchar_t* member;
    const wchar_t* asked;
};

// Pairs that the two comparisons tell apart, or that a plain upper-casing
// would judge otherwise than lstrcmpiW.
const TextPair kPairs[] = {
    {"SameText", L"qxhalvex.dll", L"qxhalvex.dll"},
    {"AsciiCase", L"qxhalvex.dll", L"QXHALVEX.DLL"},
    {"AccentedCase", L"caf\u00e9.dll", L"CAF\u00c9.DLL"},
    {"SharpS", L"stra\u00dfe.dll", L"STRASSE.DLL"},
    {"Ligature", L"\u00e6on.dll", L"AEON.DLL"},
    {"FinalSigma", L"\u03c3.dll", L"\u03c2.dll"},
    {"DecomposedAccent", L"e\u0301.dll", L"\u00e9.dll"},
    {"SoftHyphen", L"qx\u00adhalvex.dll", L"qxhalvex.dll"},
    {"Hyphen", L"qx-halvex.dll", L"qxhalvex.dll"},
    {"DotlessI", L"\u0131.dll", L"I.DLL"},
    {"FullWidth", L"\uff31x.dll", L"Qx.dll"},
    {"TrailingSpace", L"qxhalvex.dll ", L"qxhalvex.dll"},
    {"Prefix", L"qxhalvex", L"qxhalvex.dll"},
    {"Empty", L"", L""},
};

class TextSetPairs : public ::testing::TestWithParam<TextPair> {};

TEST_P(TextSetPairs, AnswersAsTheComparisonItStandsFor)
{
    const TextPair& c = GetParam();
    CTextSet ascii(TextCaseAscii);
    CTextSet linguistic(TextCaseLikeLstrcmpi);
    ASSERT_TRUE(ascii.Add(c.member));
    ASSERT_TRUE(linguistic.Add(c.member));
    BOOL member = FALSE;
    ASSERT_TRUE(ascii.Contains(c.asked, &member));
    EXPECT_EQ(_wcsicmp(c.member, c.asked) == 0, member != FALSE);
    ASSERT_TRUE(linguistic.Contains(c.asked, &member));
    EXPECT_EQ(lstrcmpiW(c.member, c.asked) == 0, member != FALSE);
    // Adding the asked text again adds a member only when it is another one.
    ASSERT_TRUE(linguistic.Add(c.asked));
    EXPECT_EQ(lstrcmpiW(c.member, c.asked) == 0 ? 1 : 2, linguistic.GetCount());
}

INSTANTIATE_TEST_SUITE_P(Pairs, TextSetPairs, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<TextPair>& info) { return info.param.name; });

TEST(TextSet, KeepsEveryMemberWhileItGrows)
{
    const TextComparison comparisons[] = {TextCaseAscii, TextCaseLikeLstrcmpi};
    for (size_t k = 0; k < sizeof(comparisons) / sizeof(comparisons[0]); ++k) {
        SCOPED_TRACE(::testing::Message() << "comparison " << comparisons[k]);
        CTextSet set(comparisons[k]);
        const int kMembers = 20000;
        for (int i = 0; i < kMembers; ++i) {
            wchar_t text[64];
            swprintf(text, 64, L"C:\\Zenqo\\Halvex\\file%05d.dll", i);
            ASSERT_TRUE(set.Add(text));
        }
        EXPECT_EQ(kMembers, set.GetCount());
        for (int i = 0; i < kMembers + 100; ++i) {
            wchar_t text[64];
            swprintf(text, 64, L"C:\\ZENQO\\HALVEX\\FILE%05d.DLL", i);
            BOOL member = FALSE;
            ASSERT_TRUE(set.Contains(text, &member));
            ASSERT_EQ(i < kMembers, member != FALSE) << i;
            // A member keeps the number of its first Add through every growth.
            ASSERT_EQ(i < kMembers ? i : -1, set.NumberOf(text)) << i;
        }
        int number = -1;
        EXPECT_TRUE(set.Add(L"c:\\zenqo\\halvex\\file00007.dll", &number));
        EXPECT_EQ(7, number);
        EXPECT_EQ(kMembers, set.GetCount());
        EXPECT_FALSE(set.Add(NULL, &number));
        EXPECT_EQ(-1, number);
        set.Clear();
        BOOL member = TRUE;
        EXPECT_TRUE(set.Contains(L"C:\\Zenqo\\Halvex\\file00000.dll", &member));
        EXPECT_FALSE(member);
        EXPECT_TRUE(set.Add(L"after clearing"));
        EXPECT_EQ(1, set.GetCount());
    }
}

// Texts longer than a path have keys of their own size.
TEST(TextSet, TakesTextsLongerThanAPath)
{
    CTextSet set(TextCaseLikeLstrcmpi);
    std::wstring longText(5000, L'q');
    ASSERT_TRUE(set.Add(longText.c_str()));
    std::wstring upper(5000, L'Q');
    BOOL member = FALSE;
    ASSERT_TRUE(set.Contains(upper.c_str(), &member));
    EXPECT_TRUE(member);
    ASSERT_TRUE(set.Contains((upper + L"x").c_str(), &member));
    EXPECT_FALSE(member);
    EXPECT_FALSE(set.Add(NULL));
    EXPECT_FALSE(set.Contains(NULL, &member));
}

} // namespace
