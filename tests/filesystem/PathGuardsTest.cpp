// The guards that the folder walks apply to paths and listing entries.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "filesystem/PathGuards.h"

using namespace qxtest;

namespace {

// Serves every table whose case type has a name member. GoogleTest accepts only letters, digits
// and underscores here, and the names within one table must differ.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// ---- UppercaseAscii ------------------------------------------------------------

struct UppercaseCase {
    const char* name;
    // At most 63 characters, because the test copies it into a buffer of 64.
    const wchar_t* text;
    const wchar_t* expected;
};

// The signs row uses the neighbours of the letter ranges: "@" and "[" lie just outside A to Z, "`"
// and "{" just outside a to z. A range check that is off by one would change one of them.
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
    // The function changes its argument in place, so the literal is copied to a writable array
    // first; lstrcpynW also ends the copy with a terminator.
    lstrcpynW(text, GetParam().text, 64);
    UppercaseAscii(text);
    EXPECT_STREQ(GetParam().expected, text);
}

INSTANTIATE_TEST_SUITE_P(Texts, UppercaseTable, ::testing::ValuesIn(kUppercaseCases), CaseName<UppercaseCase>);

// ---- EndsWithBrandFolder -------------------------------------------------------

struct BrandFolderCase {
    const char* name;
    // Already in upper case: the guard compares letters as they are, and the last row expects a
    // lower-case path to fail.
    const wchar_t* upperPath;
    bool expected;
};

// The brand must have a backslash before it and the end of the text after it. In
// "C:\ZENQO\DATA\ZENQO" the first match is not at the end, so a search that gave up there would
// wrongly answer false.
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
    // Comparing with FALSE turns the BOOL into a bool, so any nonzero answer counts as true. The
    // other tables do the same.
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

// The names are looked for anywhere in the path and in any case, so a longer file name or a folder
// can match too. The extension belongs to the name: "QXOFFADDIN" alone is no match.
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

// The brand has to survive resolving. "C:\Zenqo\a\..\..\Windows" loses first "a", then "Zenqo",
// and ends as "C:\Windows". The "\\?\" and "\\.\" rows expect false whether or not the system
// resolves their "..".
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
    // Locals are destroyed in reverse order, so this must be declared after scratch: Windows does
    // not delete a folder that is a process's current directory.
    fstest::PrefixStateGuard state;  // gives the current directory back before the scratch folder goes
    MakeFolders(scratch / L"Zenqo");
    // Asserted, because from any other directory the relative row would pass without testing
    // anything. From here "Windows" resolves to a path that does hold the brand.
    ASSERT_TRUE(SetCurrentDirectoryW((scratch / L"Zenqo").c_str()));
    EXPECT_EQ(GetParam().expected, ResolvedPathContains(GetParam().path, L"ZENQO") != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResolvedTable, ::testing::ValuesIn(kResolvedCases), CaseName<ResolvedCase>);

// The guard's decision with the resolved form supplied: Windows passes the
// "\\?\" forms on without resolving them (Wine resolves them itself, so only
// here does a resolved form keep its "..").
struct ResolvedFormCase {
    const char* name;
    // The path as the caller gave it, before any resolving.
    const wchar_t* written;
    const wchar_t* resolved;   // NULL: it could not be resolved
    bool expected;
};

// To pass, the brand must be in both forms and the resolved form must exist and have no "." or
// ".." component left. Dots in the written form alone do no harm: "C:\Windows\..\Zenqo" resolved
// to "C:\Zenqo" is accepted. The brand in the resolved form alone is not enough, as it may come
// from the current directory.
const ResolvedFormCase kResolvedFormCases[] = {
    {"BrandFolder", L"C:\\Program Files\\Zenqo\\Halvex", L"C:\\Program Files\\Zenqo\\Halvex", true},
    {"LongFormKeepsItsDotDot", L"\\\\?\\C:\\Zenqo\\..\\Windows", L"\\\\?\\C:\\Zenqo\\..\\Windows", false},
    {"LongFormKeepsItsDot", L"\\\\?\\C:\\Zenqo\\.\\Halvex", L"\\\\?\\C:\\Zenqo\\.\\Halvex", false},
    {"KeptDotDotWithForwardSlashes", L"C:/Zenqo/../Windows", L"C:/Zenqo/../Windows", false},
    {"DotDotResolvedAway", L"C:\\Zenqo\\..\\Windows", L"C:\\Windows", false},
    {"DotDotResolvedIntoTheBrand", L"C:\\Windows\\..\\Zenqo", L"C:\\Zenqo", true},
    {"WrittenWithoutTheBrand", L"Windows", L"C:\\Zenqo\\Windows", false},
    {"RelativeWithTheBrand", L"Zenqo", L"C:\\Work\\Zenqo", true},
    {"NotResolved", L"C:\\Zenqo", NULL, false},
};

class ResolvedFormTable : public ::testing::TestWithParam<ResolvedFormCase> {};

TEST_P(ResolvedFormTable, DecidesOnBothForms)
{
    const ResolvedFormCase& c = GetParam();
    // The brand is passed in upper case while the rows spell it "Zenqo", so this also checks that
    // letter case is ignored.
    EXPECT_EQ(c.expected, ResolvedFormContains(c.written, c.resolved, L"ZENQO") != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Forms, ResolvedFormTable, ::testing::ValuesIn(kResolvedFormCases),
                         CaseName<ResolvedFormCase>);

TEST(ResolvedPath, PathLongerThanTheBufferNeverPasses)
{
    // 9 + 300 characters, more than MAX_PATH. The brand stands at the front, so testing a cut-off
    // copy would find it and pass; the guard has to refuse instead.
    std::wstring path = L"C:\\Zenqo\\" + std::wstring(300, L'a');
    EXPECT_FALSE(ResolvedPathContains(path.c_str(), L"ZENQO"));
}

// ---- ClassifyTreeEntry ---------------------------------------------------------

struct EntryCase {
    const char* name;
    const wchar_t* fileName;
    DWORD attributes;
    TreeEntryKind expected;
    // Kept as the last member so that rows may leave it out and get 0.
    DWORD tag;  // the listing's reparse tag (dwReserved0); 0 unless given
};

// The attributes alone cannot tell a link from a deduplicated or cloud entry. The rows using these
// two values differ by tag.
const DWORD kFolderReparse = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
const DWORD kFileReparse = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

// The names "." and ".." are settled first, whatever the attributes: even ".." with the reparse
// attribute is skipped. Next comes the reparse attribute, where tag 0 or a tag with the name
// surrogate bit 0x20000000 makes a link. 0x20000123 has that bit and so counts although no system
// names it. What remains is a folder or a file by the directory attribute.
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
    // Name surrogates are links; reparse points of other kinds are folders and files.
    {"JunctionTag", L"Data", kFolderReparse, TreeEntryLink, IO_REPARSE_TAG_MOUNT_POINT},
    {"SymbolicLinkTag", L"Data", kFolderReparse, TreeEntryLink, IO_REPARSE_TAG_SYMLINK},
    {"FileSymbolicLinkTag", L"core.dll", kFileReparse, TreeEntryLink, IO_REPARSE_TAG_SYMLINK},
    {"DeduplicatedFile", L"core.dll", kFileReparse, TreeEntryFile, IO_REPARSE_TAG_DEDUP},
    {"CloudFolder", L"Logs", kFolderReparse, TreeEntryFolder, IO_REPARSE_TAG_CLOUD},
    {"CloudFile", L"a.txt", kFileReparse, TreeEntryFile, IO_REPARSE_TAG_CLOUD_1},
    {"OffloadedFile", L"a.txt", kFileReparse, TreeEntryFile, IO_REPARSE_TAG_HSM},
    {"UnknownSurrogateTag", L"Data", kFolderReparse, TreeEntryLink, 0x20000123},
    // The tag means nothing without the reparse attribute.
    {"TagWithoutReparsePoint", L"Logs", FILE_ATTRIBUTE_DIRECTORY, TreeEntryFolder, IO_REPARSE_TAG_SYMLINK},
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, DecidesWhatTheWalkDoes)
{
    WIN32_FIND_DATAW entry;
    // Clears the fields the test does not set, so the result cannot depend on what was on the
    // stack.
    ZeroMemory(&entry, sizeof(entry));
    entry.dwFileAttributes = GetParam().attributes;
    // FindFirstFile and FindNextFile give the reparse tag in this field when the entry has the
    // reparse attribute.
    entry.dwReserved0 = GetParam().tag;
    lstrcpynW(entry.cFileName, GetParam().fileName, MAX_PATH);
    EXPECT_EQ(GetParam().expected, ClassifyTreeEntry(entry));
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTable, ::testing::ValuesIn(kEntryCases), CaseName<EntryCase>);

// ---- CountsAsLink ----------------------------------------------------------------

struct LinkRuleCase {
    const char* name;
    DWORD attributes;
    // FALSE when the tag could not be read; the value in tag must then be ignored.
    BOOL tagKnown;
    DWORD tag;
    bool link;
};

// In doubt a reparse point counts as a link, which keeps a walk from going into it. The unread row
// carries the deduplication tag, which would make it no link if it were believed, and still
// expects true. Without the reparse attribute the answer is false even when the tag is unread.
const LinkRuleCase kLinkRuleCases[] = {
    {"PlainFolder", FILE_ATTRIBUTE_DIRECTORY, TRUE, 0, false},
    {"PlainFolderTagUnread", FILE_ATTRIBUTE_DIRECTORY, FALSE, 0, false},
    {"Junction", kFolderReparse, TRUE, IO_REPARSE_TAG_MOUNT_POINT, true},
    {"SymbolicLink", kFileReparse, TRUE, IO_REPARSE_TAG_SYMLINK, true},
    // Wine reports a folder link made on the host with tag 0.
    {"TagZero", kFolderReparse, TRUE, 0, true},
    {"TagUnread", kFolderReparse, FALSE, IO_REPARSE_TAG_DEDUP, true},
    {"Deduplicated", kFileReparse, TRUE, IO_REPARSE_TAG_DEDUP, false},
    {"CloudFiles", kFolderReparse, TRUE, IO_REPARSE_TAG_CLOUD_3, false},
    {"Offloaded", kFileReparse, TRUE, IO_REPARSE_TAG_HSM2, false},
};

class LinkRuleTable : public ::testing::TestWithParam<LinkRuleCase> {};

TEST_P(LinkRuleTable, OnlyNameSurrogatesAndUnknownTagsAreLinks)
{
    const LinkRuleCase& c = GetParam();
    // Attributes and tag are passed as plain values, so tags can be tried that the test system
    // could not put on a real file.
    EXPECT_EQ(c.link, CountsAsLink(c.attributes, c.tagKnown, c.tag) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Tags, LinkRuleTable, ::testing::ValuesIn(kLinkRuleCases), CaseName<LinkRuleCase>);

// ---- HasDotComponent --------------------------------------------------------------
//
// Wine resolves "\\?\C:\Zenqo\..\Windows" itself, where Windows passes it on
// unresolved, so the rule is tested here on its own.

struct DotCase {
    const char* name;
    const wchar_t* path;
    bool dot;
};

// A dot component is exactly "." or "..", with a separator of either kind before it and a
// separator or the end after it. So "..." and "..c" are ordinary names, and the ".." that opens
// "..\Zenqo" is not counted because no separator comes before it.
const DotCase kDotCases[] = {
    {"Plain", L"C:\\Zenqo\\Halvex", false},
    {"DotDot", L"\\\\?\\C:\\Zenqo\\..\\Windows", true},
    {"Dot", L"\\\\?\\C:\\Zenqo\\.\\Halvex", true},
    {"TrailingDotDot", L"C:\\Zenqo\\..", true},
    {"TrailingDot", L"C:\\Zenqo\\.", true},
    {"ForwardSlashes", L"C:/Zenqo/../Windows", true},
    {"MixedSeparators", L"C:\\Zenqo/..\\Windows", true},
    {"ThreeDots", L"C:\\Zenqo\\...", false},
    {"DotsInsideAName", L"C:\\Zenqo\\a..b\\..c", false},
    {"DotName", L"C:\\Zenqo\\.config", false},
    {"DriveRelativeDots", L"..\\Zenqo", false},
    {"Empty", L"", false},
};

class DotTable : public ::testing::TestWithParam<DotCase> {};

TEST_P(DotTable, FindsDotComponents)
{
    // The path is judged as text only; none of these folders has to exist.
    EXPECT_EQ(GetParam().dot, HasDotComponent(GetParam().path) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Paths, DotTable, ::testing::ValuesIn(kDotCases), CaseName<DotCase>);

// ---- FirstPlantableFolder and AnyPlantableParentIsLink -----------------------------

struct ParentChainCase {
    const char* name;
    const wchar_t* path;
    // Slots a row leaves out are NULL, which ends the list; the same holds for links and asked.
    const wchar_t* replaceable[2];   // folders that another user may replace
    const wchar_t* links[3];         // the folders that are links
    // Expected as a leading part of path, in the same spelling.
    const wchar_t* plantable;        // the first plantable folder, NULL for none
    // Whether a link is expected among the parents from the plantable folder down.
    bool crosses;
    // Order and number both count. A folder missing here must not be asked about at all.
    const wchar_t* asked[4];         // the folders asked whether they are links, in order
};

// The plantable part begins at the first folder that may be replaced or whose name holds the
// brand; the "(conflict)" folder starts one too. Questions run from there down to the last parent,
// leaving out the path itself, and end at the first link. With C:\Users\bob replaceable and
// Roaming a link, bob, AppData and Roaming are asked and Mozilla no more. Where nothing is
// plantable, nothing is asked, even if a folder above is a link.
const ParentChainCase kParentChainCases[] = {
    {"NoLinks", L"C:\\Program Files\\Zenqo\\Halvex\\Logs", {}, {}, L"C:\\Program Files\\Zenqo", false,
     {L"C:\\Program Files\\Zenqo", L"C:\\Program Files\\Zenqo\\Halvex"}},
    {"LinkInTheBrandPart", L"C:\\Program Files\\Zenqo\\Halvex\\Logs", {}, {L"C:\\Program Files\\Zenqo\\Halvex"},
     L"C:\\Program Files\\Zenqo", true, {L"C:\\Program Files\\Zenqo", L"C:\\Program Files\\Zenqo\\Halvex"}},
    {"BrandFolderIsALink", L"C:\\Program Files\\Zenqo\\Halvex", {}, {L"C:\\Program Files\\Zenqo"},
     L"C:\\Program Files\\Zenqo", true, {L"C:\\Program Files\\Zenqo"}},
    // A relocated Program Files or a mounted volume above the suite is not asked.
    {"LinkAboveTheBrand", L"D:\\Mounted\\Program Files\\Zenqo\\Halvex", {},
     {L"D:\\Mounted", L"D:\\Mounted\\Program Files"}, L"D:\\Mounted\\Program Files\\Zenqo", false,
     {L"D:\\Mounted\\Program Files\\Zenqo"}},
    {"BrandInsideAName", L"C:\\Data\\MyZenqoApps\\Logs", {}, {L"C:\\Data"}, L"C:\\Data\\MyZenqoApps", false,
     {L"C:\\Data\\MyZenqoApps"}},
    {"ConflictCopy", L"C:\\Temp\\Backup (conflict)\\Sub\\Deep", {}, {L"C:\\Temp\\Backup (conflict)\\Sub"},
     L"C:\\Temp\\Backup (conflict)", true, {L"C:\\Temp\\Backup (conflict)", L"C:\\Temp\\Backup (conflict)\\Sub"}},
    // The path itself is the walk's to test.
    {"OnlyThePathHoldsTheBrand", L"C:\\Program Files\\Zenqo", {}, {L"C:\\Program Files\\Zenqo"},
     L"C:\\Program Files\\Zenqo", false, {}},
    {"LowerCaseBrand", L"C:\\zenqo\\halvex\\logs", {}, {}, L"C:\\zenqo", false, {L"C:\\zenqo", L"C:\\zenqo\\halvex"}},
    {"UncShare", L"\\\\server\\share\\Zenqo\\Halvex", {}, {L"\\\\server\\share\\Zenqo"},
     L"\\\\server\\share\\Zenqo", true, {L"\\\\server\\share\\Zenqo"}},
    // A folder that another user could have made counts from there, before
    // any brand word: a user's own folder above a suite folder is theirs to swap.
    {"ReplaceableFolderAboveTheBrand", L"C:\\Data\\Zenqo\\Halvex", {L"C:\\Data"}, {L"C:\\Data"}, L"C:\\Data",
     true, {L"C:\\Data"}},
    {"LinkBelowAProfile", L"C:\\Users\\bob\\AppData\\Roaming\\Mozilla\\Plugins", {L"C:\\Users\\bob"},
     {L"C:\\Users\\bob\\AppData\\Roaming"}, L"C:\\Users\\bob", true,
     {L"C:\\Users\\bob", L"C:\\Users\\bob\\AppData", L"C:\\Users\\bob\\AppData\\Roaming"}},
    // The root of a volume is never made by a user: links count below it only.
    {"NothingPlantable", L"C:\\Windows\\System32\\drivers", {}, {L"C:\\Windows"}, NULL, false, {}},
    {"NoRoot", L"Zenqo\\Halvex", {}, {}, NULL, false, {}},
};

// Passed through the context pointer to both callbacks: the row they answer from and a record of
// the link questions.
struct ChainQuery {
    // Not owned; it points at the test's parameter, which outlives the query.
    const ParentChainCase* table;
    std::vector<std::wstring> asked;
};

bool Listed(const wchar_t* const* list, int count, const wchar_t* folder)
{
    // Stops at the first NULL or after count entries, since a full list has no NULL to end it.
    for (int i = 0; i < count && list[i]; ++i) {
        // Case counts here, so the guard has to hand over folders spelled as in the path it was
        // given.
        if (lstrcmpW(list[i], folder) == 0)
            return true;
    }
    return false;
}

BOOL LinkFromTable(const wchar_t* folder, void* context)
{
    ChainQuery* query = static_cast<ChainQuery*>(context);
    // Recorded before answering, so the folder that turns out to be a link is in the record as
    // well.
    query->asked.push_back(folder);
    return Listed(query->table->links, 3, folder);
}

BOOL ReplaceableFromTable(const wchar_t* folder, void* context)
{
    // Leaves no record: asked holds link questions alone, although both callbacks get the same
    // context.
    return Listed(static_cast<ChainQuery*>(context)->table->replaceable, 2, folder);
}

class ParentChainTable : public ::testing::TestWithParam<ParentChainCase> {};

TEST_P(ParentChainTable, AsksOnlyThePlantablePartOfTheParents)
{
    const ParentChainCase& c = GetParam();
    ChainQuery query = {&c, std::vector<std::wstring>()};
    // The result is a length within path, not an index of a component: for "C:\Data\Zenqo\Halvex"
    // with C:\Data replaceable it is 7, the length of "C:\Data". This call is given no link
    // callback, so asked is still empty afterwards.
    int first = FirstPlantableFolder(c.path, ReplaceableFromTable, &query);
    // Both sides become an empty string when there is no plantable folder, so one comparison
    // covers both outcomes.
    EXPECT_EQ(c.plantable ? std::wstring(c.plantable) : std::wstring(),
              first > 0 ? std::wstring(c.path, first) : std::wstring());
    EXPECT_EQ(c.crosses, AnyPlantableParentIsLink(c.path, LinkFromTable, ReplaceableFromTable, &query) != FALSE);
    std::vector<std::wstring> expected;
    for (int i = 0; i < 4 && c.asked[i]; ++i)
        expected.push_back(c.asked[i]);
    // Comparing whole vectors also catches a folder asked twice, one too many, or a walk that goes
    // from the bottom up.
    EXPECT_EQ(expected, query.asked);
}

INSTANTIATE_TEST_SUITE_P(Chains, ParentChainTable, ::testing::ValuesIn(kParentChainCases),
                         CaseName<ParentChainCase>);

// ---- ParentCrossesLink -------------------------------------------------

TEST(ParentReparsePoint, PlainFoldersAndUncheckablePaths)
{
    // Real folders are used here, as this function takes no callbacks and looks at the disk
    // itself.
    ScratchFolder scratch(L"parents");
    MakeFolders(scratch / L"Zenqo\\Halvex");
    EXPECT_FALSE(ParentCrossesLink((scratch / L"Zenqo\\Halvex").c_str()));
    // A parent that does not exist is no link, so a path that is already gone is not held back.
    EXPECT_FALSE(ParentCrossesLink((scratch / L"Zenqo\\Missing\\Below").c_str()));
    std::wstring tooLong = scratch / std::wstring(300, L'a');
    // A path that cannot be checked, too long or empty, is answered as if it crossed a link.
    // Callers then leave it alone, so a change here must not turn such a failure into FALSE.
    EXPECT_TRUE(ParentCrossesLink(tooLong.c_str()));
    EXPECT_TRUE(ParentCrossesLink(L""));
}

} // namespace
