// The listed spelling of a path that the folder walks make their calls in: the
// same entries, case taken from the listings, everything else as given.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "filesystem/ListedSpelling.h"

using namespace qxtest;
using namespace fstest;

namespace {

struct SpellingCase {
    const char* name;
    const wchar_t* given;   // below the scratch folder; "~" stands for the short name of "Sub Folder"
    const wchar_t* listed;  // what comes back, below the scratch folder
};

// On disk: Zenqo\Sub Folder\Été\f.txt
const SpellingCase kSpellingCases[] = {
    {"SameSpelling", L"Zenqo\\Sub Folder", L"Zenqo\\Sub Folder"},
    {"UpperCase", L"ZENQO\\SUB FOLDER", L"Zenqo\\Sub Folder"},
    {"FileAtTheEnd", L"zenqo\\sub folder\\ÉTÉ\\F.TXT", L"Zenqo\\Sub Folder\\Été\\f.txt"},
    {"NonAsciiCase", L"ZENQO\\SUB FOLDER\\éTé", L"Zenqo\\Sub Folder\\Été"},
    {"MissingTailKept", L"ZENQO\\NOT THERE\\SUB FOLDER", L"Zenqo\\NOT THERE\\SUB FOLDER"},
    {"TrailingBackslash", L"ZENQO\\", L"Zenqo\\"},
    {"ShortNameKept", L"ZENQO\\~\\ÉTÉ", L"Zenqo\\~\\Été"},
    {"WildcardLeftAlone", L"ZENQ?\\SUB FOLDER", L"ZENQ?\\SUB FOLDER"},
    {"DotDotLeftAlone", L"ZENQO\\..\\ZENQO", L"ZENQO\\..\\ZENQO"},
    {"SlashesLeftAlone", L"ZENQO/SUB FOLDER", L"ZENQO/SUB FOLDER"},
};

class SpellingTable : public ::testing::TestWithParam<SpellingCase> {};

std::wstring WithShortName(const std::wstring& text, const std::wstring& shortName)
{
    std::wstring result = text;
    size_t at = result.find(L'~');
    if (at != std::wstring::npos)
        result.replace(at, 1, shortName);
    return result;
}

TEST_P(SpellingTable, ListedCaseOnly)
{
    const SpellingCase& c = GetParam();
    ScratchFolder scratch(L"spelling");
    MakeTree(scratch.Path(), {L"Zenqo\\Sub Folder\\Été\\f.txt"});
    std::wstring shortPath = ShortPath(scratch / L"Zenqo\\Sub Folder");
    std::wstring shortName = shortPath.substr(shortPath.rfind(L'\\') + 1);
    if (std::wstring(c.given).find(L'~') != std::wstring::npos)
        ASSERT_NE(L"Sub Folder", shortName) << "no short name";

    std::wstring given = scratch / WithShortName(c.given, shortName);
    wchar_t out[MAX_PATH];
    ASSERT_TRUE(SpellAsListed(given.c_str(), out, MAX_PATH));
    EXPECT_EQ(scratch / WithShortName(c.listed, shortName), std::wstring(out));
}

INSTANTIATE_TEST_SUITE_P(Spellings, SpellingTable, ::testing::ValuesIn(kSpellingCases),
                         [](const ::testing::TestParamInfo<SpellingCase>& info) { return info.param.name; });

TEST(ListedSpelling, OtherFormsAndLimits)
{
    ScratchFolder scratch(L"spelling");
    MakeTree(scratch.Path(), {L"Zenqo\\f.txt"});
    wchar_t out[MAX_PATH];

    // The "\\?\" form passes names on unresolved: it is left as given.
    std::wstring longForm = L"\\\\?\\" + (scratch / L"ZENQO");
    ASSERT_TRUE(SpellAsListed(longForm.c_str(), out, MAX_PATH));
    EXPECT_EQ(longForm, std::wstring(out));

    // A relative path is left as given.
    ASSERT_TRUE(SpellAsListed(L"ZENQO\\F.TXT", out, MAX_PATH));
    EXPECT_EQ(std::wstring(L"ZENQO\\F.TXT"), std::wstring(out));

    // A path that does not fit gives nothing.
    std::wstring given = scratch / L"ZENQO\\F.TXT";
    EXPECT_FALSE(SpellAsListed(given.c_str(), out, static_cast<int>(given.size())));
    EXPECT_EQ(L'\0', out[0]);
    EXPECT_TRUE(SpellAsListed(given.c_str(), out, static_cast<int>(given.size()) + 1));
    EXPECT_EQ(scratch / L"Zenqo\\f.txt", std::wstring(out));
}

} // namespace
