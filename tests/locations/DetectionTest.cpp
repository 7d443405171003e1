// Detection: the folder classifier's modes and early stop, the derived
// predicates, and the whole detection on a prefix with suite folders.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "TestSupport.h"
#include "filesystem/Locations.h"
#include "filesystem/ProductLocations.h"
#include "shell/ProgramState.h"
#include "wizard/Detection.h"
#include "wizard/UnInstallDlg.h"
#include <memory>
#include <set>
#include <shlobj.h>

using namespace qxtest;
using fstest::MakeTree;

namespace {

// The tests use these keys in the 32-bit registry view. The second lies below the first, so
// creating it creates the first as well.
const wchar_t kRa[] = L"SOFTWARE\\Zenqo\\Config\\RA";
const wchar_t kGeneral[] = L"SOFTWARE\\Zenqo\\Config\\RA\\General";
const wchar_t kPlayerFlag[] = L"Software\\Zenqo\\Uninstall";

// True when none of the five content flags is set, which is how the tests recognise an untouched
// or cleared record.
bool AllZero(const LocationContents& c)
{
    return !c.hasOtherContent && !c.has319 && !c.has350 && !c.hasProductivityTools && !c.hasDocumentSuite;
}

// Gives each test its own scratch folder, dialog object and zeroed record. Repeated Classify calls
// within a test work on the same record, so marks from an earlier call can still be there.
class Classifier : public ::testing::Test {
protected:
    Classifier() : scratch(L"classify") { ZeroMemory(&record, sizeof(record)); }
    // The registry outlives the fixture, so the flag set by the player test has to be removed here
    // or later tests would find a player installed.
    void TearDown() override { DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kPlayerFlag, KEY_WOW64_32KEY); }
    // The result tells whether the walk was stopped early by an agent folder; what was found is in
    // the record.
    BOOL Classify(const std::wstring& folder, int mode)
    {
        return dlg.ClassifyProductLocation(folder.c_str(), &record, mode);
    }
    ScratchFolder scratch;
    CUnInstallDlg dlg;
    LocationContents record;
};

// A folder that is not there changes nothing: otherwise every machine would
// count as holding the meeting applications.
TEST_F(Classifier, AnAbsentFolderChangesNothingAndAnyFolderThatExistsCounts)
{
    EXPECT_FALSE(Classify(scratch / L"missing", ClassifyVersionFolders));
    EXPECT_TRUE(AllZero(record));
    MakeFolders(scratch / L"empty");
    // The folder has no entries at all, so the mark can come only from its existence.
    EXPECT_FALSE(Classify(scratch / L"empty", ClassifyVersionFolders));
    EXPECT_TRUE(record.hasOtherContent);
}

// Mode 0 looks for a file directly in each version folder; "cache" entries
// (any case) are never looked at, names are tested case-sensitively.
TEST_F(Classifier, VersionFoldersCountOnlyWithAFileOfTheirOwn)
{
    // The file below "319" lies one level too deep and "350" holds nothing but a cache entry, so
    // neither counts. The two suite folders hold a file directly and are recognised although their
    // names contain more than the suite words.
    MakeTree(scratch.Path(), {L"319\\sub\\deep.dll", L"350\\CACHE", L"Zenqo Document Suite\\doc.dll",
                              L"Productivity Tools 2\\pt.dll", L"document suite\\other.dll"});
    EXPECT_FALSE(Classify(scratch.Path(), ClassifyVersionFolders));
    EXPECT_FALSE(record.has319);
    EXPECT_FALSE(record.has350);
    EXPECT_TRUE(record.hasDocumentSuite);
    EXPECT_TRUE(record.hasProductivityTools);
}

TEST_F(Classifier, AnAgentFolderEndsTheWalk)
{
    // Both folders qualify with a file of their own, so the state of "350" shows how far the walk
    // went before it stopped.
    MakeTree(scratch.Path(), {L"319\\agent.dll", L"350\\notes.dll"});
    EXPECT_TRUE(Classify(scratch.Path(), ClassifyVersionFolders));
    EXPECT_TRUE(record.has319);
    // The listing's order decides whether "350" was still reached.
    WIN32_FIND_DATAW entry;
    // Windows promises no order for a listing, so the test lists the same folder again to learn
    // which of the two names comes first on this file system.
    HANDLE find = FindFirstFileW((scratch / L"*").c_str(), &entry);
    bool agentFirst = false;
    // Ends at the first of the two names; the flag stays false when "350" leads.
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &entry)) {
        if (wcscmp(entry.cFileName, L"319") == 0) { agentFirst = true; break; }
        if (wcscmp(entry.cFileName, L"350") == 0) break;
    }
    FindClose(find);
    // With "319" first, "350" must be unmarked; with "350" first, it must be marked. The
    // comparison with FALSE turns the BOOL into a bool that can be compared with the other side.
    EXPECT_EQ(!agentFirst, record.has350 != FALSE);
}

// Mode 2 looks only at the two suite folders at the top and ignores the rest.
TEST_F(Classifier, SuiteFoldersAtTheTopOnly)
{
    // The loose file and the agent folder would matter in the other mode. Of the two suite folders
    // only the one with a file counts; "Document Suite" is created empty.
    MakeTree(scratch.Path(), {L"top.dll", L"319\\agent.dll", L"Productivity Tools\\pt.dll", L"Document Suite\\"});
    EXPECT_FALSE(Classify(scratch.Path(), ClassifySuiteFolders));
    EXPECT_TRUE(record.hasProductivityTools);
    EXPECT_FALSE(record.hasDocumentSuite);
    EXPECT_FALSE(record.has319);
}

// The mark goes to the dialog object and not to the location record. The same folder is classified
// twice, so the registry value is the only thing that differs between the two expectations.
TEST_F(Classifier, APlayerFolderMarksThePlayerOnlyWhenThePlayerIsInstalled)
{
    MakeTree(scratch.Path(), {L"500\\player.dll"});
    Classify(scratch.Path(), ClassifyVersionFolders);
    EXPECT_FALSE(dlg.nbrPlayerFound);

    SetRegString(HKEY_LOCAL_MACHINE, kPlayerFlag, L"NBR", L"Installed", KEY_WOW64_32KEY);
    Classify(scratch.Path(), ClassifyVersionFolders);
    EXPECT_TRUE(dlg.nbrPlayerFound);
}

// The first four fields after the label describe the machine to set up, the last two the expected
// answers.
struct PredicateCase {
    const char* label;
    const wchar_t* isrq;        // NULL: no value
    bool generalKey;
    const wchar_t* issmt;       // NULL: no value
    bool agentFolder;           // has319 in a product location record
    bool remoteAccess;
    bool smt;
};

// Remote access is expected with the request flag "1" alone, or with the General key and an agent
// folder together; either half of that pair alone is not enough. The other product needs an ISSMT
// value that reads as a number other than zero, so "0" and "yes" both give false.
const PredicateCase kPredicates[] = {
    {"NothingAtAll", NULL, false, NULL, true, false, false},
    {"RequestFlagAlone", L"1", false, NULL, false, true, false},
    {"RequestFlagZero", L"0", false, NULL, true, false, false},
    {"GeneralWithAnAgentFolder", NULL, true, NULL, true, true, false},
    {"GeneralWithoutAnAgentFolder", L"0", true, NULL, false, false, false},
    {"SmtFlag", NULL, true, L"1", false, false, true},
    {"SmtFlagZero", NULL, true, L"0", false, false, false},
    {"SmtFlagNotANumber", NULL, true, L"yes", false, false, false},
    {"SmtFlagWithoutGeneral", NULL, false, NULL, false, false, false},
};

class Predicates : public ::testing::TestWithParam<PredicateCase> {
protected:
    // Clears the settings before a case as well as after it, so values left by an interrupted run
    // cannot change the answers.
    void SetUp() override { DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\Config", KEY_WOW64_32KEY); }
    void TearDown() override { SetUp(); }
};

TEST_P(Predicates, FollowTheAgentsFlagsAndFolders)
{
    const PredicateCase& c = GetParam();
    // Created for all rows, so "NothingAtAll" covers a key that exists without values, not an
    // absent key.
    CreateRegKey(HKEY_LOCAL_MACHINE, kRa, KEY_WOW64_32KEY);
    if (c.isrq)
        SetRegString(HKEY_LOCAL_MACHINE, kRa, L"ISRQ", c.isrq, KEY_WOW64_32KEY);
    if (c.generalKey)
        CreateRegKey(HKEY_LOCAL_MACHINE, kGeneral, KEY_WOW64_32KEY);
    if (c.issmt)
        SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"ISSMT", c.issmt, KEY_WOW64_32KEY);
    CUnInstallDlg dlg;
    // Sets the folder's mark directly instead of running the detection, which keeps the case
    // independent of the folders on the machine.
    dlg.commonAppDataContents.has319 = c.agentFolder;

    EXPECT_EQ(c.remoteAccess, IsRemoteAccessInstalled(&dlg) != FALSE);
    EXPECT_EQ(c.smt, IsSmtInstalled() != FALSE);
}

// The labels become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Flags, Predicates, ::testing::ValuesIn(kPredicates),
                         [](const ::testing::TestParamInfo<PredicateCase>& info) { return info.param.label; });

// Goes from no key, to a key without the value, to a value with an empty string. Just the last
// counts, so being able to read the value decides and its text does not.
TEST(DocumentLoaderProduct, CountsWhenItsInstalledValueCanBeRead)
{
    const wchar_t kWdl[] = L"SOFTWARE\\Orbel Systems, Inc.\\Zenqo WDL";
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orbel Systems, Inc.", KEY_WOW64_32KEY);
    EXPECT_FALSE(IsWdlInstalled());
    CreateRegKey(HKEY_LOCAL_MACHINE, kWdl, KEY_WOW64_32KEY);
    EXPECT_FALSE(IsWdlInstalled());
    SetRegString(HKEY_LOCAL_MACHINE, kWdl, L"Installed", L"", KEY_WOW64_32KEY);
    EXPECT_TRUE(IsWdlInstalled());
    // Only in the 64-bit view: not the suite's 32-bit key.
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orbel Systems, Inc.", KEY_WOW64_32KEY);
    // The 32-bit key was deleted just before, so a true answer here could come only from the wrong
    // registry view.
    SetRegString(HKEY_LOCAL_MACHINE, kWdl, L"Installed", L"1", KEY_WOW64_64KEY);
    EXPECT_FALSE(IsWdlInstalled());
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orbel Systems, Inc.", KEY_WOW64_64KEY);
}


// The whole detection on a prefix that has the suite in a few locations.
TEST(Detection, FillsTheRecordsOfTheLocationsThatHoldTheSuite)
{
    const std::wstring programFiles = ShellFolderPath(CSIDL_PROGRAM_FILES) + L"\\ZENQO";
    const std::wstring commonAppData = ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\ZENQO";
    const std::wstring mozilla = L"C:\\qxt\\mozilla-plugins";
    // Folders left by an earlier run would make the first check below find the suite.
    RemoveTree(programFiles);
    RemoveTree(commonAppData);
    RemoveTree(mozilla);
    {
        // Establishes that the machine starts without the suite, so that the marks expected later
        // come from the folders made by this test. It has a dialog object of its own, so nothing
        // carries over.
        CUnInstallDlg clean;
        DetectInstalledProducts(&clean);
        EXPECT_FALSE(IsMeetingAppInstalled(&clean));
        EXPECT_TRUE(AllZero(clean.programFilesContents));
        EXPECT_TRUE(AllZero(clean.commonAppDataContents));
    }
    // The suite folders lie directly in the location, the version folders one level further down
    // in a second "ZENQO" folder. Program files gets both kinds, so both levels must be visited
    // for its two marks.
    MakeTree(programFiles, {L"Productivity Tools\\pt.dll", L"ZENQO\\319\\agent.dll"});
    MakeTree(commonAppData, {L"ZENQO\\319\\agent.dll"});
    MakeTree(mozilla, {L"Document Suite\\ds.dll", L"ZENQO\\350\\notes.dll"});
    // The detection learns of this folder through the registry value, which is why a path outside
    // the usual program folders can be used.
    SetRegString(HKEY_LOCAL_MACHINE, L"Software\\Mozilla\\Firefox\\Extensions", L"Plugins", mozilla, KEY_WOW64_32KEY);

    CUnInstallDlg dlg;
    DetectInstalledProducts(&dlg);

    EXPECT_TRUE(dlg.programFilesContents.hasProductivityTools);
    EXPECT_TRUE(dlg.programFilesContents.has319);
    EXPECT_TRUE(dlg.commonAppDataContents.has319);
    EXPECT_TRUE(dlg.mozillaPluginContents1.hasDocumentSuite);
    EXPECT_TRUE(dlg.mozillaPluginContents1.has350);
    // One registered folder fills the first Mozilla record; the second one and the Navigator
    // record must stay empty.
    EXPECT_TRUE(AllZero(dlg.mozillaPluginContents2));
    EXPECT_TRUE(AllZero(dlg.navigatorPluginContents1));
    EXPECT_TRUE(IsMeetingAppInstalled(&dlg));

    RemoveTree(programFiles);
    RemoveTree(commonAppData);
    RemoveTree(mozilla);
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\Mozilla", KEY_WOW64_32KEY);
}

// The install folders that the install records name count in the answers as
// the product locations do: a folder of the meeting applications makes them
// installed, an agent folder (with the agent's settings) the agent.
TEST(Detection, TheInstallFoldersCountInTheAnswers)
{
    struct InstallFolderCase {
        const wchar_t* record;      // below the install records' root
        const wchar_t* folder;      // below the scratch folder, holding one file
        bool meeting;
        bool remoteAccess;
    };
    // Each row expects one answer to be true and the other false, so a folder that is counted for
    // the wrong product fails the test too.
    const InstallFolderCase cases[] = {
        {L"Zenqo Meetings\\Halvex\\500", L"Halvex", true, false},
        {L"Zenqo Roamlink\\Agent\\319", L"Agent 319", false, true},
    };
    g_hInstance = GetModuleHandleW(NULL);
    ScratchFolder scratch(L"detect-installed");
    // An agent folder counts only together with this key. It is there for both rows, so the first
    // row also shows that the key without an agent folder is not enough.
    CreateRegKey(HKEY_LOCAL_MACHINE, kGeneral, KEY_WOW64_32KEY);
    for (const InstallFolderCase& c : cases) {
        MakeTree(scratch / c.folder, {L"program.exe"});
        SetRegString(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\NORVALINK\\Deinstall\\") + c.record,
                     L"DefInstallDir", scratch / c.folder, KEY_WOW64_32KEY);
        // A new object for each row keeps the marks of the previous row out of the answers.
        CUnInstallDlg dlg;
        DetectInstalledProducts(&dlg);
        EXPECT_EQ(c.meeting, IsMeetingAppInstalled(&dlg) != FALSE) << c.record;
        EXPECT_EQ(c.remoteAccess, IsRemoteAccessInstalled(&dlg) != FALSE) << c.record;
        // Removes the install record before the next row, which would otherwise find both
        // products.
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
    }
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\Config", KEY_WOW64_32KEY);
}

// Every location record of the dialog object has exactly one row, and the
// rows of a lookup that fills several buffers follow each other in buffer
// order: a record without its row would never be cleared, classified or removed.
TEST(ProductLocationTable, EveryRecordHasOneRowAndALookupFillsItsBuffersInOrder)
{
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    // The order must be that of the location ids, because the loop below compares entry i with row
    // i. A new location needs its record added at the same place.
    LocationContents* named[] = {
        &dlg->activeXCacheContents, &dlg->navigatorPluginContents1, &dlg->navigatorPluginContents2,
        &dlg->navigatorPluginContents3, &dlg->netscape6PluginContents, &dlg->netscapePluginContents,
        &dlg->systemDriveContents, &dlg->programFilesContents, &dlg->mozillaPluginContents1,
        &dlg->mozillaPluginContents2, &dlg->mozillaPluginContents3, &dlg->chromePluginContents,
        &dlg->meetingClientContents, &dlg->commonAppDataContents, &dlg->localAppDataContents,
    };
    // Stops the test on a mismatch, since the loop below uses the table's count to index this
    // array.
    ASSERT_EQ(static_cast<int>(sizeof(named) / sizeof(named[0])), static_cast<int>(kProductLocationCount));
    // Sets a mark in each record, so that the check after clearing cannot pass on records that
    // were empty anyway.
    for (LocationContents* record : named)
        record->hasOtherContent = TRUE;
    std::set<LocationContents*> rows;
    for (int i = 0; i < kProductLocationCount; ++i) {
        const ProductLocation& row = GetProductLocation(static_cast<ProductLocationId>(i));
        // The row holds member pointers, which are applied to this dialog object to get the actual
        // record and buffer.
        rows.insert(&(dlg.get()->*row.record));
        EXPECT_EQ(named[i], &(dlg.get()->*row.record)) << i;
        wchar_t* buffer = dlg.get()->*row.buffer;
        // Rows with the same lookup function as their predecessor continue one path length further
        // on; a new lookup starts again at the first buffer. Three rows that share a lookup lie at
        // 0, 1 and 2 times kPathChars.
        if (i > 0 && GetProductLocation(static_cast<ProductLocationId>(i - 1)).find == row.find)
            EXPECT_EQ(dlg.get()->*GetProductLocation(static_cast<ProductLocationId>(i - 1)).buffer + kPathChars,
                      buffer) << i;
        else
            EXPECT_EQ(dlg->folderBuf1, buffer) << i;
    }
    // The set drops repeated addresses, so an equal count means that no two rows share a record.
    EXPECT_EQ(sizeof(named) / sizeof(named[0]), rows.size());
    ClearProductLocations(dlg.get());
    for (LocationContents* record : named)
        EXPECT_TRUE(AllZero(*record));
}

// One rule names what a folder holds for both classifiers: the first word
// found decides, and "Document Suite" counts only where the caller says.
TEST(ProductLocationTable, AFolderNameIsClassifiedByItsFirstSuiteWord)
{
    struct NameCase {
        const wchar_t* name;
        BOOL documentSuiteCounts;
        SuiteFolderKind kind;
    };
    // The third and fourth rows use one name with both settings: when "Document Suite" does not
    // count, the search goes on and finds "Productivity Tools". The lower-case name matches
    // nothing because the words are compared with case.
    const NameCase cases[] = {
        {L"Agent 319 350", TRUE, SuiteFolderAgent},
        {L"350 Productivity Tools", TRUE, SuiteFolder350},
        {L"Zenqo Document Suite Productivity Tools", TRUE, SuiteFolderDocumentSuite},
        {L"Zenqo Document Suite Productivity Tools", FALSE, SuiteFolderProductivityTools},
        {L"Zenqo Document Suite", FALSE, SuiteFolderOther},
        {L"document suite", TRUE, SuiteFolderOther},
        {L"Halvex", TRUE, SuiteFolderOther},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(c.kind, ClassifySuiteFolderName(c.name, c.documentSuiteCounts)) << c.name;
    // The tools classifier passes over version numbers: "319" in front of a suite word does not
    // decide, and "319" alone is an ordinary folder.
    EXPECT_EQ(SuiteFolderDocumentSuite, ClassifyToolsFolderName(L"319 Document Suite Productivity Tools"));
    EXPECT_EQ(SuiteFolderProductivityTools, ClassifyToolsFolderName(L"319 Productivity Tools"));
    EXPECT_EQ(SuiteFolderOther, ClassifyToolsFolderName(L"319"));
    LocationContents contents;
    ZeroMemory(&contents, sizeof(contents));
    // The flag is returned as an address inside the given record, so a caller can set it directly.
    EXPECT_EQ(&contents.hasOtherContent, ContentsFlagOf(&contents, SuiteFolderOther));
    EXPECT_EQ(&contents.has319, ContentsFlagOf(&contents, SuiteFolderAgent));
    // The record has no flag for a player folder, so callers must check for NULL before they write
    // through the result.
    EXPECT_TRUE(ContentsFlagOf(&contents, SuiteFolderPlayer) == NULL);
}

} // namespace
