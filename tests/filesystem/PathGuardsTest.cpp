// The guards that the folder walks apply to paths and listing entries.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "filesystem/PathGuards.h"

using namespace qxtest;

namespace {

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// ---- UppercaseAscii ------------------------------------------------------------

struct UppercaseCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* expected;
};

const UppercaseCase kUppercaseCases[] = {
    {"AsciiLetters", L"c:\\Program Files\\zenqo\\a.dll", L"C:\\PROGRAM FILES\\ZENQO\\A.DLL"},
    {"NonAsciiLettersStay", L"\u00e9t\u00e9\\\u00df\\\u0444", L"\u00e9T\u00e9\\\u00df\\\u0444"},
    {"DigitsAndSignsStay", L"[a-z]{0}@`~", L"[A-Z]{0}@`~"},
    {"Empty", L"", L""},
};

class UppercaseTable : public ::testing::TestWithParam<UppercaseCase> {};

TEST_P(UppercaseTable, ChangesOnlyAsciiLetters)
{
    wchar_t text[64];
    lstrcpynW(text, GetParam().text, 64);
    UppercaseAscii(text);
    EXPECT_STREQ(GetParam().expected, text);
}

INSTANTIATE_TEST_SUITE_P(Texts, UppercaseTable, ::testing::ValuesIn(kUppercaseCases), CaseName<UppercaseCase>);

// ---- EndsWithBrandFolder -------------------------------------------------------

struct BrandFolderCase {
    const char* name;
    const wchar_t* upperPath;
    bool expected;
};

const BrandFolderCase kBrandFolderCases[] = {
    {"EndsWithBrand", L"C:\\PROGRAM FILES\\ZENQO", true},
    {"TrailingBackslash", L"C:\\PROGRAM FILES\\ZENQO\\", false},
    {"BrandIsPrefixOfLastName", L"C:\\ZENQOAPPS", false},
    {"BrandIsSuffixOfLastName", L"C:\\MYZENQO", false},
    {"BrandOnlyInParent", L"C:\\ZENQO\\LOGS", false},
    {"LaterOccurrenceEnds", L"C:\\ZENQO\\DATA\\ZENQO", true},
    {"RepeatedBrand", L"C:\\ZENQO\\ZENQO", true},
    {"NoBackslash", L"ZENQO", false},
    {"LowerCaseIsNotUpperCased", L"C:\\zenqo", false},
};

class BrandFolderTable : public ::testing::TestWithParam<BrandFolderCase> {};

TEST_P(BrandFolderTable, MatchesOnlyAFinalBrandComponent)
{
    EXPECT_EQ(GetParam().expected, EndsWithBrandFolder(GetParam().upperPath) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Paths, BrandFolderTable, ::testing::ValuesIn(kBrandFolderCases),
                         CaseName<BrandFolderCase>);

// ---- MatchesSelfRegisteringComponent -------------------------------------------

struct ComponentCase {
    const char* name;
    const wchar_t* path;
    bool expected;
};

const ComponentCase kComponentCases[] = {
    {"ExactName", L"C:\\Zenqo\\QXMEETCTL.DLL", true},
    {"AnyCase", L"C:\\Zenqo\\QxDocView.dll", true},
    {"InsideALongerName", L"C:\\Zenqo\\oldqxsvcobj.dll.bak", true},
    {"InAFolderName", L"C:\\QXSHELLEXT.DLL\\readme.txt", true},
    {"OtherDll", L"C:\\Zenqo\\qxaswl.dll", false},
    {"NameWithoutExtension", L"C:\\Zenqo\\QXOFFADDIN", false},
};

class ComponentTable : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(ComponentTable, MatchesTheSuiteComponentNamesAnywhere)
{
    EXPECT_EQ(GetParam().expected, MatchesSelfRegisteringComponent(GetParam().path) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Paths, ComponentTable, ::testing::ValuesIn(kComponentCases), CaseName<ComponentCase>);

// ---- ResolvedPathContains ------------------------------------------------------

struct ResolvedCase {
    const char* name;
    const wchar_t* path;
    bool expected;
};

const ResolvedCase kResolvedCases[] = {
    {"BrandFolder", L"C:\\Program Files\\Zenqo\\Halvex", true},
    {"DotDotLeavesTheBrand", L"C:\\Zenqo\\..\\Windows", false},
    {"DotDotKeepsTheBrand", L"C:\\Zenqo\\Halvex\\..", true},
    {"DotDotLeadsIntoTheBrand", L"C:\\Windows\\..\\Zenqo", true},
    {"TwoDotDots", L"C:\\Zenqo\\a\\..\\..\\Windows", false},
    {"SlashesAndDotDot", L"C:/Zenqo/../Windows", false},
    {"DotComponent", L"C:\\Zenqo\\.", true},
    {"UnresolvedLongForm", L"\\\\?\\C:\\Zenqo\\..\\Windows", false},
    {"DeviceForm", L"\\\\.\\C:\\Zenqo\\..\\Windows", false},
    {"ThreeDotsIsAName", L"C:\\Zenqo\\...", true},
    {"RelativeGetsNoBrandFromTheCurrentFolder", L"Windows", false},
    {"Empty", L"", false},
};

class ResolvedTable : public ::testing::TestWithParam<ResolvedCase> {};

TEST_P(ResolvedTable, TestsThePathAsTheSystemResolvesIt)
{
    // A current directory that names the brand must not lend it to a relative path.
    ScratchFolder scratch(L"resolved");
    fstest::PrefixStateGuard state;  // gives the current directory back before the scratch folder goes
    MakeFolders(scratch / L"Zenqo");
    ASSERT_TRUE(SetCurrentDirectoryW((scratch / L"Zenqo").c_str()));
    EXPECT_EQ(GetParam().expected, ResolvedPathContains(GetParam().path, L"ZENQO") != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResolvedTable, ::testing::ValuesIn(kResolvedCases), CaseName<ResolvedCase>);

TEST(ResolvedPath, PathLongerThanTheBufferNeverPasses)
{
    std::wstring path = L"C:\\Zenqo\\" + std::wstring(300, L'a');
    EXPECT_FALSE(ResolvedPathContains(path.c_str(), L"ZENQO"));
}

// ---- ClassifyTreeEntry ---------------------------------------------------------

struct EntryCase {
    const char* name;
    const wchar_t* fileName;
    DWORD attributes;
    TreeEntryKind expected;
};

const EntryCase kEntryCases[] = {
    {"DotFolder", L".", FILE_ATTRIBUTE_DIRECTORY, TreeEntrySkip},
    {"DotWithMoreBits", L".", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, TreeEntrySkip},
    {"DotAsFile", L".", FILE_ATTRIBUTE_ARCHIVE, TreeEntrySkip},
    {"DotDotFolder", L"..", FILE_ATTRIBUTE_DIRECTORY, TreeEntrySkip},
    {"DotDotReadOnly", L"..", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, TreeEntrySkip},
    {"DotDotLink", L"..", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, TreeEntrySkip},
    {"ThreeDots", L"...", FILE_ATTRIBUTE_ARCHIVE, TreeEntryFile},
    {"DotName", L".config", FILE_ATTRIBUTE_DIRECTORY, TreeEntryFolder},
    {"Junction", L"Data", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, TreeEntryLink},
    {"FolderSymbolicLink", L"Zenqo", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,
     TreeEntryLink},
    {"FileSymbolicLink", L"core.dll", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, TreeEntryLink},
    {"PlainFolder", L"Logs", FILE_ATTRIBUTE_DIRECTORY, TreeEntryFolder},
    {"FolderWithMoreBits", L"Logs", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
     TreeEntryFolder},
    {"PlainFile", L"a.txt", FILE_ATTRIBUTE_ARCHIVE, TreeEntryFile},
    {"NormalFile", L"a.txt", FILE_ATTRIBUTE_NORMAL, TreeEntryFile},
    {"ReadOnlyFile", L"a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, TreeEntryFile},
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, DecidesWhatTheWalkDoes)
{
    WIN32_FIND_DATAW entry;
    ZeroMemory(&entry, sizeof(entry));
    entry.dwFileAttributes = GetParam().attributes;
    lstrcpynW(entry.cFileName, GetParam().fileName, MAX_PATH);
    EXPECT_EQ(GetParam().expected, ClassifyTreeEntry(entry));
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTable, ::testing::ValuesIn(kEntryCases), CaseName<EntryCase>);

// ---- ParentCrossesLink -------------------------------------------------

TEST(ParentReparsePoint, PlainFoldersAndUncheckablePaths)
{
    ScratchFolder scratch(L"parents");
    MakeFolders(scratch / L"Zenqo\\Halvex");
    EXPECT_FALSE(ParentCrossesLink((scratch / L"Zenqo\\Halvex").c_str()));
    EXPECT_FALSE(ParentCrossesLink((scratch / L"Zenqo\\Missing\\Below").c_str()));
    std::wstring tooLong = scratch / std::wstring(300, L'a');
    EXPECT_TRUE(ParentCrossesLink(tooLong.c_str()));
    EXPECT_TRUE(ParentCrossesLink(L""));
}

} // namespace
