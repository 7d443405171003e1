// The agent's entries taken out of the machine Path and out of autoexec.bat:
// exactly those entries, never a longer one, the rest untouched in case and
// type, and nothing written back cut.
#include <gtest/gtest.h>
#include "BroadcastWatch.h"
#include "TestSupport.h"
#include "filesystem/InstallLocation.h"
#include "registry/SystemPath.h"
#include "util/HeapBlock.h"
#include "util/HeapText.h"
#include "wizard/UnInstallDlg.h"
#include <memory>

using namespace qxtest;

namespace {

// Ends in a backslash, as the folder strings in these tests do; the entry texts are made by
// appending straight to it, without adding a separator.
const wchar_t kSuite[] = L"C:\\Program Files\\Zenqo\\";
// The agent's two entries with the semicolon between them but none outside, so each case states
// its own separators. It must stay above kPathCases, which copies it while the globals are being
// initialised in order of definition.
const std::wstring kEntries = L"C:\\Program Files\\Zenqo\\ZENQO\\319\\;C:\\Program Files\\Zenqo\\";
const wchar_t kEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kClientEntry[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

// The agent's entries of a suite folder, as its installer adds them.
std::wstring EntriesOf(const std::wstring& suiteFolder)
{
    // Needs a folder that ends in a backslash: "D:\X\" gives "D:\X\ZENQO\319\;D:\X\". Without it
    // the subfolder's name would be glued onto the folder's.
    return suiteFolder + L"ZENQO\\319\\;" + suiteFolder;
}

// Edits the real machine Path, so it is called only from MachinePath tests, which put the value
// back. The tests expect 1 even when no entry was found: the result tells that the step went
// through, not that it changed anything.
int CleanPathFor(const wchar_t* suiteFolder)
{
    CSuiteFolderList folders;
    folders.Add(suiteFolder);
    return RemoveAgentFromSystemPathFor(folders);
}

// Runs the autoexec step on a given file, so the tests work on a scratch copy. Here too 1 also
// covers a file without the line, while 0 is expected when the file is missing or locked.
int CleanAutoexecFor(CUnInstallDlg* dlg, const wchar_t* suiteFolder, const std::wstring& autoexec)
{
    CSuiteFolderList folders;
    folders.Add(suiteFolder);
    return RemoveAgentFromAutoexecFor(dlg, folders, autoexec.c_str());
}

void AddInstallLocation(CUnInstallDlg* dlg, const std::wstring& path)
{
    // HeapAlloc runs no constructor, so HEAP_ZERO_MEMORY is what gives the fields other than path
    // a defined start. The path gets a heap copy of its own, because the caller's std::wstring may
    // be gone before the dialog is.
    InstallLocation* item =
        static_cast<InstallLocation*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(InstallLocation)));
    item->path = DuplicateHeapText(path.c_str());
    dlg->installLocations.Add(item);
}

// A case with equal before and after also says that the edit must report no change.
struct PathCase {
    const char* name;
    std::wstring before;
    std::wstring after;
    const wchar_t* suite;
};

// The cut takes the separator in front of the entries along with them: in "Middle" one of the two
// semicolons goes and "C:\WINDOWS;C:\Tools" remains. At the beginning there is none in front, so
// the one behind stays and the result starts with ";".
const PathCase kPathCases[] = {
    {"Middle", L"C:\\WINDOWS;" + kEntries + L";C:\\Tools", L"C:\\WINDOWS;C:\\Tools", kSuite},
    {"AtTheBeginning", kEntries + L";C:\\Tools", L";C:\\Tools", kSuite},
    {"AtTheEnd", L"C:\\WINDOWS;" + kEntries, L"C:\\WINDOWS", kSuite},
    {"TheWholeValue", kEntries, L"", kSuite},
    {"OtherCaseInPathRestKeepsItsCase",
     L"c:\\Windows;c:\\program files\\zenqo\\zenqo\\319\\;C:\\PROGRAM FILES\\zenqo\\;d:\\Mixed\\Case",
     L"c:\\Windows;d:\\Mixed\\Case", kSuite},
    {"Absent", L"C:\\WINDOWS;C:\\Tools", L"C:\\WINDOWS;C:\\Tools", kSuite},
    {"FromAnotherFolder", L"C:\\WINDOWS;" + kEntries + L";C:\\Tools", L"C:\\WINDOWS;" + kEntries + L";C:\\Tools",
     L"C:\\Temp\\Copy\\"},
    // The suite folder's text also begins this longer entry; removing it would glue "Tools" on.
    {"LongerEntryStays", L"C:\\WINDOWS;" + kEntries + L"Tools;C:\\X", L"C:\\WINDOWS;" + kEntries + L"Tools;C:\\X",
     kSuite},
    {"LongerEntryFirstThenTheEntries", L"C:\\A;" + kEntries + L"Tools;" + kEntries,
     L"C:\\A;" + kEntries + L"Tools", kSuite},
    {"InsideAnotherEntryStays", L"C:\\WINDOWS;D:" + kEntries + L";C:\\X", L"C:\\WINDOWS;D:" + kEntries + L";C:\\X",
     kSuite},
    {"OnlyTheFirstOccurrence", L"C:\\A;" + kEntries + L";C:\\B;" + kEntries, L"C:\\A;C:\\B;" + kEntries, kSuite},
};

class PathText : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathText, LosesExactlyTheAgentEntries)
{
    const PathCase& c = GetParam();
    // The edit works in place and needs a writable, terminated buffer. The text can only get
    // shorter, so the length of the input is enough.
    std::vector<wchar_t> text(c.before.begin(), c.before.end());
    text.push_back(L'\0');
    // The comparison with FALSE turns the BOOL into a bool, so any nonzero result counts as
    // "changed".
    EXPECT_EQ(c.before != c.after, EditAgentEntriesOutOfPath(text.data(), c.suite) != FALSE);
    EXPECT_EQ(c.after, std::wstring(text.data()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PathText, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// The machine Path itself, restored after each test.
class MachinePath : public ::testing::Test {
protected:
    // Keeps the value as type and raw bytes rather than as text, so that an expandable Path, or
    // one stored without a terminator, can be put back exactly as it was.
    void SetUp() override
    {
        HKEY key = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_READ, &key));
        DWORD bytes = 0;
        // The first query passes no buffer and only asks for the size; the second one fills a
        // vector of that size.
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Path", NULL, &savedType, NULL, &bytes));
        saved.resize(bytes);
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Path", NULL, &savedType, saved.data(), &bytes));
        RegCloseKey(key);
    }
    void TearDown() override { Write(savedType, saved.data(), static_cast<DWORD>(saved.size())); }

    // Stores exactly the byte count it is given, which lets tests write values without a
    // terminator or with text after a zero. The ASSERT macros need a void function, and a failure
    // in here ends only this helper, not the test that called it.
    static void Write(DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_SET_VALUE, &key));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"Path", 0, type, static_cast<const BYTE*>(data), bytes));
        RegCloseKey(key);
    }
    static void WriteText(DWORD type, const std::wstring& text)
    {
        // The registry counts bytes and includes the terminator: "AB" is stored as (2 + 1) * 2 = 6
        // bytes.
        Write(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // Type and raw bytes as stored.
    static std::vector<BYTE> Read(DWORD* type)
    {
        HKEY key = NULL;
        std::vector<BYTE> data;
        // An ASSERT cannot be used in a function that returns a value. The empty result still
        // fails the comparison, since Bytes returns at least the two bytes of the terminator.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return data;
        DWORD bytes = 0;
        RegQueryValueExW(key, L"Path", NULL, type, NULL, &bytes);
        data.resize(bytes);
        RegQueryValueExW(key, L"Path", NULL, type, data.data(), &bytes);
        RegCloseKey(key);
        return data;
    }
    static std::vector<BYTE> Bytes(const std::wstring& text)
    {
        // Goes by text.size(), not by the first zero, so text behind an embedded zero is kept and
        // one terminator is added at the end.
        const BYTE* start = reinterpret_cast<const BYTE*>(text.c_str());
        return std::vector<BYTE>(start, start + (text.size() + 1) * sizeof(wchar_t));
    }

    DWORD savedType = REG_NONE;
    std::vector<BYTE> saved;
};

TEST_F(MachinePath, IsRewrittenWithItsTypeAndTheTerminatorCounted)
{
    // A Path longer than any fixed buffer is cleaned too.
    std::wstring longTail;
    // 120 entries of 20 characters plus their numbers (10 + 180 + 60 digits) make 2650 characters.
    for (int i = 0; i < 120; ++i)
        longTail += L";C:\\Some\\Long\\Folder" + std::to_wstring(i);
    struct TypeCase {
        DWORD type;
        std::wstring before;
        std::wstring after;
    } cases[] = {
        {REG_EXPAND_SZ, L"%SystemRoot%\\system32;" + kEntries + L";C:\\Tools", L"%SystemRoot%\\system32;C:\\Tools"},
        {REG_SZ, L"C:\\windows\\system32;" + kEntries, L"C:\\windows\\system32"},
        {REG_EXPAND_SZ, L"C:\\windows;" + kEntries + longTail, L"C:\\windows" + longTail},
    };
    for (const TypeCase& c : cases) {
        ASSERT_GT(c.before.size(), 0u);
        WriteText(c.type, c.before);
        EXPECT_EQ(1, CleanPathFor(kSuite));
        DWORD type = REG_NONE;
        // Comparing raw bytes also checks the stored length: "C:\windows\system32" must come back
        // as 20 characters, 40 bytes. It shows as well that %SystemRoot% was not expanded on the
        // way. Read fills in type, so the type check has to come after it.
        EXPECT_EQ(Bytes(c.after), Read(&type));
        EXPECT_EQ(c.type, type);
    }
}

TEST_F(MachinePath, ValueThatCannotBeReadWholeIsLeftAlone)
{
    // Text after an embedded zero would be lost by a rewrite.
    std::wstring split = L"C:\\windows;" + kEntries + L";C:\\A";
    // The zero is appended as a single character, because a literal containing it would be taken
    // as ending there.
    split += L'\0';
    split += L"C:\\AfterTheZero";
    std::vector<BYTE> splitBytes = Bytes(split);
    std::wstring multi = L"C:\\windows;" + kEntries + std::wstring(2, L'\0');
    const BYTE* multiStart = reinterpret_cast<const BYTE*>(multi.c_str());
    // multi already holds both zeros that close a REG_MULTI_SZ list, so its bytes are taken as
    // they are; Bytes would add a third.
    std::vector<BYTE> multiBytes(multiStart, multiStart + multi.size() * sizeof(wchar_t));
    struct ValueCase {
        DWORD type;
        std::vector<BYTE> bytes;
    } cases[] = {
        {REG_EXPAND_SZ, splitBytes},
        {REG_MULTI_SZ, multiBytes},
        {REG_BINARY, Bytes(L"C:\\windows;" + kEntries)},
    };
    for (const ValueCase& c : cases) {
        Write(c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        // Each value contains the agent's entries, so a plain text search would find them. Leaving
        // such a value alone still counts as success.
        EXPECT_EQ(1, CleanPathFor(kSuite));
        DWORD type = REG_NONE;
        EXPECT_EQ(c.bytes, Read(&type));
        EXPECT_EQ(c.type, type);
    }
}

TEST_F(MachinePath, UnterminatedValueIsCleanedAndTerminated)
{
    std::wstring text = L"C:\\windows;" + kEntries + L";C:\\Tools";
    // Stored without its terminator (the byte count stops before it).
    std::wstring padded = text + L"XY";
    // The spare "XY" puts a letter, not the string's own zero, right behind the counted bytes, so
    // the registry call cannot pick up a terminator that was left uncounted.
    Write(REG_SZ, padded.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    EXPECT_EQ(1, CleanPathFor(kSuite));
    DWORD type = REG_NONE;
    EXPECT_EQ(Bytes(L"C:\\windows;C:\\Tools"), Read(&type));
}

// The running programs hear of a rewritten Path, and only then.
TEST_F(MachinePath, RewriteIsBroadcastToTheRunningPrograms)
{
    // Has to exist before the first clean-up, or a broadcast sent by it would be missed.
    BroadcastWatch watch;
    ASSERT_TRUE(watch.IsReady());
    WriteText(REG_EXPAND_SZ, L"C:\\windows;C:\\Tools");
    EXPECT_EQ(1, CleanPathFor(kSuite));
    // No entry was present, so nothing was rewritten and nobody may be told.
    EXPECT_TRUE(watch.Texts().empty());
    WriteText(REG_EXPAND_SZ, L"C:\\windows;" + kEntries);
    EXPECT_EQ(1, CleanPathFor(kSuite));
    // Compares the whole list, so a second broadcast for the same rewrite would fail too.
    EXPECT_EQ(std::vector<std::wstring>{L"Environment"}, watch.Texts());
}

// Which suite folders a run knows besides its own: the Add/Remove Programs
// entry's (also after stage 3 deleted the entry, from the run's snapshot)
// and the install locations. This program runs from C:\qxtest, so its own
// folder's entries go in every case and the suite's only through what is recorded.
struct RecordedCase {
    const char* name;
    const wchar_t* uninstallString;     // the entry's, NULL: no entry
    bool entryGoneBeforeTheStep;        // the snapshot is taken, then the entry deleted
    std::vector<std::wstring> installLocations;
    bool suiteEntriesGo;
};

// The locations lie at different depths: "...\Zenqo\Halvex" is one level below the suite folder,
// "...\Zenqo\Zenqo\500" two, and both must lead back to "...\Zenqo\". The last case has folders
// elsewhere and a bare name without a parent, neither of which may release the suite's entries.
const RecordedCase kRecordedCases[] = {
    {"EntryOfTheRunDeletedSince", L"\"C:\\Program Files\\Zenqo\\qxcliun.exe\"", true, {}, true},
    {"EntryUnquoted", L"C:\\Program Files\\Zenqo\\qxcliun.exe", false, {}, true},
    {"ProductFolderInTheSuiteFolder", NULL, false, {L"C:\\Program Files\\Zenqo\\Halvex"}, true},
    {"VersionFolderInTheBrandFolder", NULL, false, {L"C:\\Program Files\\Zenqo\\Zenqo\\500"}, true},
    {"TheSuiteFolderItself", NULL, false, {L"C:\\Program Files\\Zenqo\\"}, true},
    {"NothingRecorded", NULL, false, {}, false},
    {"OtherFoldersRecorded", L"\"D:\\Other\\qxcliun.exe\"", true, {L"D:\\Elsewhere\\Halvex", L"Halvex"}, false},
};

class RecordedSuiteFolders : public MachinePath, public ::testing::WithParamInterface<RecordedCase> {
protected:
    void TearDown() override
    {
        // Done here and not at the end of the test, so the entry also goes when an ASSERT leaves
        // the test early. The base class then restores the Path.
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kClientEntry, KEY_WOW64_32KEY);
        MachinePath::TearDown();
    }
};

TEST_P(RecordedSuiteFolders, AgentEntriesGoWhicheverCopyRuns)
{
    const RecordedCase& c = GetParam();
    wchar_t own[MAX_PATH];
    ASSERT_TRUE(GetSuiteFolderOfProgram(own, MAX_PATH));
    // The program's own entries stand between "C:\Tools" and "C:\Bin" and are missing from both
    // expected results, so even the cases that keep the suite's entries prove that the step did
    // its work.
    WriteText(REG_EXPAND_SZ, L"C:\\windows;" + kEntries + L";C:\\Tools;" + EntriesOf(own) + L";C:\\Bin");
    if (c.uninstallString)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kClientEntry, L"UninstallString", c.uninstallString, KEY_WOW64_32KEY));
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    for (const std::wstring& location : c.installLocations)
        AddInstallLocation(dlg.get(), location);
    if (c.entryGoneBeforeTheStep) {
        // The snapshot must be taken while the entry still exists; after the deletion it is the
        // only one of the two that can supply the uninstall string. In "EntryUnquoted" no snapshot
        // is taken and the entry itself is there to be read.
        dlg->suiteSnapshot.Take();
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kClientEntry, KEY_WOW64_32KEY);
    }

    EXPECT_EQ(1, RemoveAgentFromSystemPath(dlg.get()));

    DWORD type = REG_NONE;
    std::wstring expected = c.suiteEntriesGo ? L"C:\\windows;C:\\Tools;C:\\Bin" : L"C:\\windows;" + kEntries + L";C:\\Tools;C:\\Bin";
    EXPECT_EQ(Bytes(expected), Read(&type));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedSuiteFolders, ::testing::ValuesIn(kRecordedCases),
                         [](const ::testing::TestParamInfo<RecordedCase>& info) { return info.param.name; });

// A Path that grows between the size query and the read: the block holds the
// size asked for and room for the terminator, and a value that fills that
// room as well is read again, never terminated past the block. (Wine's heap
// does not notice two bytes written past a block: the reads are counted.)
const wchar_t kPathReadKey[] = L"Software\\QxTest\\PathRead";
// Stored with its terminator this is 41 characters, 82 bytes, the size that the first query
// reports.
const std::wstring kShortPath(40, L'p');
// The hook receives nothing but the key, so the text to write and the call count are passed
// through globals. Each case sets both before the read.
std::wstring g_grownPath;
int g_sizeQueries = 0;

void GrowPathOnce(HKEY key)
{
    // Only the first call changes the value; later calls just count. The value therefore grows
    // once, and a repeated read finds it stable.
    if (g_sizeQueries++ == 0)
        RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(g_grownPath.c_str()),
                       static_cast<DWORD>((g_grownPath.size() + 1) * sizeof(wchar_t)));
}

TEST(PathRead, ValueThatGrowsBeforeTheReadIsReadWhole)
{
    struct GrowthCase {
        size_t addedChars;
        // Expected number of hook calls. One added letter makes 84 bytes, which a single pass must
        // manage; two, three and 200 make 86, 88 and 482 bytes and need a second.
        int reads;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {200, 2}};
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.addedChars);
        // Puts the short value back, since the previous round left the grown one in the key.
        ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kPathReadKey, L"Path", kShortPath));
        g_grownPath = kShortPath + std::wstring(c.addedChars, L'g');
        g_sizeQueries = 0;
        HKEY key = NULL;
        // The hook writes through this same handle, so read access alone would not let the value
        // grow.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kPathReadKey, 0, KEY_ALL_ACCESS, &key));
        CHeapBlock buffer;
        wchar_t* text = NULL;
        DWORD type = REG_NONE;
        EXPECT_TRUE(ReadWholePath(key, &buffer, &text, &type, GrowPathOnce));
        RegCloseKey(key);
        EXPECT_EQ(c.reads, g_sizeQueries);
        // A failed read does not stop the test at the EXPECT above, and building a std::wstring
        // from NULL is undefined, so NULL is compared as empty text.
        EXPECT_EQ(g_grownPath, std::wstring(text ? text : L""));
    }
    DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\QxTest\\PathRead");
}

// ---- autoexec.bat ----------------------------------------------------------------

const std::string kLine = "\r\nset path=%PATH%;C:\\Program Files\\Zenqo\\ZENQO\\319\\;C:\\Program Files\\Zenqo\\";

struct AutoexecCase {
    const char* name;
    std::string before;
    std::string after;
};

// The line break in front of the agent's line goes with it and the one behind stays, so
// "LineInTheMiddle" keeps a single break. Unlike the Path edit, the search goes on after a match
// it must leave: in "LaterWholeLineGoes" the first is followed by ";C:\DOS" and stays, the second
// is followed by a lone "\n" and goes.
const AutoexecCase kAutoexecCases[] = {
    {"LineInTheMiddle", "@echo off" + kLine + "\r\nrem end\r\n", "@echo off\r\nrem end\r\n"},
    {"LineAtTheEnd", "@echo off" + kLine, "@echo off"},
    {"LineInOtherCase", "@echo off\r\nSET PATH=%path%;c:\\program files\\zenqo\\zenqo\\319\\;c:\\program files\\zenqo\\\r\nx",
     "@echo off\r\nx"},
    {"NoLine", "@echo off\r\nset path=C:\\DOS\r\n", "@echo off\r\nset path=C:\\DOS\r\n"},
    // More entries follow on that line: cutting would glue them onto the line before.
    {"LineWithMoreEntriesStays", "@echo off" + kLine + ";C:\\DOS\r\n", "@echo off" + kLine + ";C:\\DOS\r\n"},
    {"LaterWholeLineGoes", "@echo off" + kLine + ";C:\\DOS" + kLine + "\nrem", "@echo off" + kLine + ";C:\\DOS\nrem"},
    {"Empty", "", ""},
};

class AutoexecFile : public ::testing::TestWithParam<AutoexecCase> {};

TEST_P(AutoexecFile, LosesOnlyAWholeAgentLine)
{
    const AutoexecCase& c = GetParam();
    ScratchFolder folder(L"autoexec");
    std::wstring path = folder / L"autoexec.bat";
    ASSERT_TRUE(WriteTextFile(path, c.before));
    // Swapping in a new file could lose the attributes of the old one, so one that a new file does
    // not have by default is set here and checked afterwards.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);

    EXPECT_EQ(1, CleanAutoexecFor(dlg.get(), kSuite, path));

    EXPECT_EQ(c.after, ReadTextFile(path));
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // Nothing of the swap is left beside it.
    EXPECT_FALSE(PathExists(folder / L"autoexec.qxn"));
    EXPECT_FALSE(PathExists(folder / L"autoexec.qxo"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoexecFile, ::testing::ValuesIn(kAutoexecCases),
                         [](const ::testing::TestParamInfo<AutoexecCase>& info) { return info.param.name; });

// autoexec.bat is text of the system code page; a suite folder with letters
// beyond ASCII is found in any case where the code page spells both cases as
// single bytes, and as recorded in any other code page.
std::string InCodePage(const std::wstring& text)
{
    // With -1 as length the count includes the terminator, hence the minus one; a failed call
    // returns 0 and gives an empty string.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string narrow(bytes > 0 ? bytes - 1 : 0, '\0');
    // A count of 1 is just the terminator, with nothing to convert. Otherwise the call writes
    // bytes characters into a string one shorter, and its zero lands on the string's own
    // terminator: "ab" gives 3, two letters and that zero.
    if (bytes > 1)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], bytes, NULL, NULL);
    return narrow;
}

TEST(AutoexecCodePage, NonAsciiSuiteFolderIsFound)
{
    const wchar_t suite[] = L"C:\\Programm\u00e9\\Zenqo\\";
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    struct CodePageCase {
        std::wstring line;
        // In Windows-1252 the two cases of the letter are E9 and C9, one byte each. In UTF-8 they
        // are the pairs C3 A9 and C3 89, so the line with the capital letter is skipped there.
        bool singleByteOnly;    // both cases of the letter need one byte each
    } cases[] = {
        {L"\r\nset path=%PATH%;C:\\Programm\u00e9\\Zenqo\\ZENQO\\319\\;C:\\Programm\u00e9\\Zenqo\\", false},
        {L"\r\nSET PATH=%path%;c:\\programm\u00e9\\zenqo\\zenqo\\319\\;C:\\PROGRAMM\u00e9\\ZENQO\\", false},
        {L"\r\nSET PATH=%PATH%;C:\\PROGRAMM\u00c9\\ZENQO\\ZENQO\\319\\;c:\\programm\u00e9\\zenqo\\", true},
    };
    for (const CodePageCase& c : cases) {
        if (c.singleByteOnly && info.MaxCharSize != 1)
            continue;
        SCOPED_TRACE(ToUtf8(c.line));
        ScratchFolder folder(L"autoexec-codepage");
        std::wstring path = folder / L"autoexec.bat";
        std::string before = InCodePage(L"@echo off" + c.line + L"\r\nrem end\r\n");
        ASSERT_TRUE(WriteTextFile(path, before));
        std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
        EXPECT_EQ(1, CleanAutoexecFor(dlg.get(), suite, path));
        EXPECT_EQ("@echo off\r\nrem end\r\n", ReadTextFile(path));
    }
}

TEST(AutoexecFileErrors, MissingOrLockedFileIsReportedAndKept)
{
    ScratchFolder folder(L"autoexec-errors");
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    // Nothing has been written to the folder yet, so this is the missing file.
    EXPECT_EQ(0, CleanAutoexecFor(dlg.get(), kSuite, folder / L"autoexec.bat"));

    std::wstring path = folder / L"autoexec.bat";
    std::string content = "@echo off" + kLine + "\r\n";
    ASSERT_TRUE(WriteTextFile(path, content));
    // Share mode 0 makes every other attempt to open the file for reading or writing fail until
    // the handle is closed, so the content can be checked only after CloseHandle.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(0, CleanAutoexecFor(dlg.get(), kSuite, path));
    CloseHandle(held);
    EXPECT_EQ(content, ReadTextFile(path));
}

} // namespace
