// The form of the suite's upgrade-code table that the installer-driven
// uninstall relies on: 28 codes in brace form, 27 of them distinct, the one
// repeated code in two consecutive positions.
#include <gtest/gtest.h>
#include "suitedata/SuiteData.h"
#include <set>
#include <string>
#include <wctype.h>

namespace {

bool IsBraceGuid(const std::wstring& code)
{
    if (code.size() != 38 || code[0] != L'{' || code[37] != L'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        bool hyphenPlace = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphenPlace ? code[i] != L'-' : !iswxdigit(code[i]))
            return false;
    }
    return true;
}

TEST(MsiUpgradeCodes, HasTwentyEightCodesInBraceForm)
{
    ASSERT_EQ(28, g_msiUpgradeCodeCount);
    for (int i = 0; i < g_msiUpgradeCodeCount; ++i)
        EXPECT_TRUE(IsBraceGuid(g_msiUpgradeCodes[i])) << "entry " << i;
}

TEST(MsiUpgradeCodes, RepeatsOneCodeInConsecutivePositions)
{
    std::set<std::wstring> distinct;
    for (int i = 0; i < g_msiUpgradeCodeCount; ++i) {
        std::wstring code(g_msiUpgradeCodes[i]);
        for (size_t c = 0; c < code.size(); ++c)
            code[c] = static_cast<wchar_t>(towupper(code[c]));
        distinct.insert(code);
    }
    EXPECT_EQ(27u, distinct.size());

    int repeats = 0;
    for (int i = 1; i < g_msiUpgradeCodeCount; ++i) {
        if (lstrcmpiW(g_msiUpgradeCodes[i - 1], g_msiUpgradeCodes[i]) == 0)
            ++repeats;
    }
    EXPECT_EQ(1, repeats);
}

} // namespace
