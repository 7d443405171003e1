// Handing the queue to the system for deletion at the next start: pending
// file-rename operations on the NT family, wininit.ini on the 9x family (run
// in fsprobe under a win98 version override), each followed by a simulated
// restart that carries them out.
#include <gtest/gtest.h>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
#include "filesystem/PendingFileOperations.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

std::wstring FullPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, NULL);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : path;
}

// ---- NT family: what is passed over --------------------------------------------------

enum EntryFixture {
    ExistingFile,
    ExistingFolder,
    Missing,
    OwnProgram,
};

struct QueueEntry {
    const wchar_t* path;  // below the scratch folder (unused for OwnProgram)
    EntryFixture fixture;
    bool scheduled;
};

struct NtCase {
    const char* name;
    std::vector<QueueEntry> entries;
};

const NtCase kNtCases[] = {
    {"EmptyListAsksForNoRestart", {}},
    {"PathsAlreadyGoneAreNotScheduled",
     {{L"Halvex\\gone.dll", Missing, false}, {L"Removed", Missing, false}, {L"Removed\\.", Missing, false}}},
    {"BrandNamedFileInAnyCaseIsNotScheduled",
     {{L"Halvex\\zenqoplugin.dll", ExistingFile, false}, {L"Halvex\\NPZENQO.DLL", ExistingFile, false}}},
    {"OwnProgramFileIsNotScheduled", {{NULL, OwnProgram, false}}},
    {"MixedList",
     {{L"Halvex\\plain.dll", ExistingFile, true},
      {L"Halvex\\zenqoplugin.dll", ExistingFile, false},
      {L"Halvex\\missing.txt", Missing, false},
      {L"Halvex\\Res", ExistingFolder, true},
      {L"ZenqoData\\sub.txt", ExistingFile, true},
      {L"ZenqoData", ExistingFolder, false},
      {L"Zenqo\\.", ExistingFolder, false},
      {L"Halvex\\.", ExistingFolder, true},
      {NULL, OwnProgram, false}}},
};

class NtTable : public ::testing::TestWithParam<NtCase> {
protected:
    PrefixStateGuard state;
    // Folders only the administrators may change: every entry is scheduled by its path.
    SuppliedDescriptors administratorsOnly;
};

TEST_P(NtTable, SchedulesWhatStillExistsAndIsNotProtected)
{
    ScratchFolder scratch(L"ntschedule");
    CUnInstallDlg dlg;
    std::vector<std::wstring> expected;
    const std::vector<QueueEntry>& entries = GetParam().entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::wstring path = entries[i].fixture == OwnProgram ? std::wstring(dlg.ownModulePath)
                                                              : scratch / entries[i].path;
        if (entries[i].fixture == ExistingFile)
            MakeTree(scratch.Path(), {entries[i].path});
        else if (entries[i].fixture == ExistingFolder)
            MakeFolders(FullPath(path));
        QueueDeferredDeletion(&dlg, path.c_str());
        if (entries[i].scheduled)
            expected.push_back(FullPath(path));
    }

    ScheduleDeferredDeletions(&dlg);

    EXPECT_EQ(expected, PendingDeletes());
    EXPECT_EQ(!expected.empty(), dlg.restartNeeded != FALSE);
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
}

INSTANTIATE_TEST_SUITE_P(Lists, NtTable, ::testing::ValuesIn(kNtCases),
                         [](const ::testing::TestParamInfo<NtCase>& info) { return info.param.name; });

// ---- NT family: a locked file in a tree, through the restart ----------------------------

TEST(NtDeferredDeletion, LockedFileAndItsFoldersGoAtRestart)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"ntrestart");
    std::wstring root = scratch / L"Zenqo\\Halvex";
    MakeTree(root, {L"bin\\other.dll", L"readme.txt", L"res\\x.txt"});
    LockedFile locked(root + L"\\bin\\core.dll");
    ASSERT_TRUE(locked.IsHeld());

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, root.c_str(), RemoveWhole);
    EXPECT_TRUE(FileExists(root + L"\\bin\\core.dll"));
    EXPECT_FALSE(FileExists(root + L"\\bin\\other.dll"));
    ScheduleDeferredDeletions(&dlg);
    EXPECT_TRUE(dlg.restartNeeded);

    // The file first, then the folders that hold it; the folder that is
    // already gone is not scheduled.
    std::vector<std::wstring> expected = {ToUpperAscii(root + L"\\bin\\core.dll"), ToUpperAscii(root + L"\\bin"),
                                          root};
    EXPECT_EQ(expected, PendingDeletes());

    locked.Release();
    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(FolderExists(scratch / L"Zenqo"));
    EXPECT_TRUE(PendingFileRenames().empty());
}

// ---- NT family: the program's own folder ---------------------------------------------

// Run as ...\Uninst\qxcliun.exe, the queued folder that holds the program is
// not scheduled, nor a path that names it with a trailing "\.".
TEST(NtDeferredDeletion, ProgramFolderIsNotScheduled)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"ntownfolder");
    std::wstring uninst = scratch / L"Tools\\Uninst";
    std::wstring program = uninst + L"\\qxcliun.exe";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"fsprobe.exe"), program));
    MakeFolders(scratch / L"Tools\\Other");

    ProbeRun run = RunProbe(program, {L"trust-folders", L"queue", uninst, L"queue", uninst + L"\\.", L"queue",
                                      program, L"queue", scratch / L"Tools\\Other", L"schedule"});

    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_FALSE(run.win9x);
    EXPECT_TRUE(run.restartNeeded);
    EXPECT_TRUE(run.queued.empty());
    EXPECT_EQ(std::vector<std::wstring>{scratch / L"Tools\\Other"}, PendingDeletes());
}

// The running program inside the tree it removes stays, is never queued, and
// its folder, the only thing left, asks for no restart.
TEST(NtDeferredDeletion, RunningProgramInsideTheTreeSurvives)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"ntrunning");
    std::wstring root = scratch / L"Zenqo\\Halvex";
    MakeTree(root, {L"a.txt", L"Logs\\b.txt"});
    std::wstring program = root + L"\\qxcliun.exe";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"fsprobe.exe"), program));

    ProbeRun before = RunProbe(program, {L"remove-whole", root});
    ASSERT_TRUE(before.ran) << before.output;
    EXPECT_EQ(std::vector<std::wstring>({ToUpperAscii(root + L"\\Logs"), root}), before.queued);

    ProbeRun run = RunProbe(program, {L"remove-whole", root, L"schedule"});
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_TRUE(FileExists(program));
    EXPECT_FALSE(PathExists(root + L"\\a.txt"));
    EXPECT_FALSE(PathExists(root + L"\\Logs"));
    EXPECT_FALSE(run.restartNeeded);
    EXPECT_TRUE(PendingDeletes().empty());
}

// ---- NT family: the system's list, read once and written once ------------------------

const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// The list as stored: its type and every character, terminators included.
std::wstring ReadPendingList(DWORD* type)
{
    HKEY key = NULL;
    std::wstring raw;
    *type = REG_NONE;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return raw;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, kPendingValue, NULL, type, NULL, &bytes) == ERROR_SUCCESS && bytes) {
        raw.resize(bytes / sizeof(wchar_t));
        RegQueryValueExW(key, kPendingValue, NULL, type, reinterpret_cast<BYTE*>(&raw[0]), &bytes);
    }
    RegCloseKey(key);
    return raw;
}

void WritePendingList(DWORD type, const std::wstring& raw)
{
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, kPendingValue, 0, type, reinterpret_cast<const BYTE*>(raw.data()),
                                            static_cast<DWORD>(raw.size() * sizeof(wchar_t))));
    RegCloseKey(key);
}

// A deletion pair as the system writes it, and a rename pair.
std::wstring Deletion(const std::wstring& path)
{
    return L"\\??\\" + path + std::wstring(2, L'\0');
}
std::wstring Rename(const std::wstring& from, const std::wstring& to)
{
    return L"\\??\\" + from + L'\0' + L"!\\??\\" + to + L'\0';
}
const std::wstring kListEnd(1, L'\0');

// Stands in for the list's registry write: counts the writes and answers
// with g_writeAnswer, writing only when that is success.
int g_writes = 0;
LONG g_writeAnswer = ERROR_SUCCESS;

LONG WINAPI WatchedWrite(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes)
{
    ++g_writes;
    return g_writeAnswer == ERROR_SUCCESS ? RegSetValueExW(key, name, reserved, type, data, bytes) : g_writeAnswer;
}

// The lines of the removal log written while schedule ran, each without its
// stage and time fields, the queueing's own lines aside.
template <typename Run>
std::vector<std::string> LoggedLines(const ScratchFolder& scratch, Run schedule)
{
    std::vector<std::string> lines;
    std::string text = RemovalLogDuring(scratch / L"removal.log", schedule);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 2;
        size_t second = line.find('\t', line.find('\t') + 1);
        std::string entry = second == std::string::npos ? std::string() : line.substr(second + 1);
        if (!entry.empty() && entry.compare(0, 6, "timed\t") != 0 && entry.compare(0, 7, "queued\t") != 0)
            lines.push_back(entry);
    }
    return lines;
}

class NtPendingList : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_writes = 0;
        g_writeAnswer = ERROR_SUCCESS;
    }
    // Queues every path of the scratch folder's entries (created as files, or
    // folders for names ending in "\") in one dlg and schedules them.
    void Schedule(const std::vector<std::wstring>& entries)
    {
        CUnInstallDlg dlg;
        for (const std::wstring& entry : entries) {
            std::wstring path = scratch / entry;
            if (!entry.empty() && entry.back() == L'\\') {
                path.pop_back();
                MakeFolders(path);
            } else if (!FileExists(path)) {
                MakeTree(scratch.Path(), {entry});
            }
            QueueDeferredDeletion(&dlg, path.c_str());
        }
        ScheduleDeferredDeletions(&dlg, WatchedWrite);
        restartNeeded = dlg.restartNeeded != FALSE;
    }
    PrefixStateGuard state;
    // Folders only the administrators may change: every entry is scheduled by its path.
    SuppliedDescriptors administratorsOnly;
    ScratchFolder scratch{L"ntlist"};
    bool restartNeeded = false;
};

// What was pending stays as it was, byte for byte; each new path follows it
// as a deletion pair in the queue's order, all in one write; a path that a
// pending deletion names already (in another case) is not named again, and
// still asks for the restart.
TEST_F(NtPendingList, KeepsWhatWasPendingAndAddsEachPathOnceInOneWrite)
{
    std::wstring existing = Rename(scratch / L"old.txt", scratch / L"new.txt") + Deletion(ToUpperAscii(scratch / L"a.dll"));
    WritePendingList(REG_MULTI_SZ, existing + kListEnd);

    std::vector<std::string> log = LoggedLines(scratch, [&] { Schedule({L"a.dll", L"b.dll", L"Res\\"}); });

    DWORD type = REG_NONE;
    EXPECT_EQ(existing + Deletion(scratch / L"b.dll") + Deletion(scratch / L"Res") + kListEnd, ReadPendingList(&type));
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
    EXPECT_EQ(1, g_writes);
    EXPECT_TRUE(restartNeeded);
    std::string s = ToUtf8(scratch.Path());
    EXPECT_EQ(std::vector<std::string>({"scheduled\tfile\t" + s + "\\a.dll\talready pending",
                                        "scheduled\tfile\t" + s + "\\b.dll", "scheduled\tfolder\t" + s + "\\Res"}),
              log);

    // A second run with the same queue adds nothing and writes nothing.
    std::wstring before = ReadPendingList(&type);
    g_writes = 0;
    Schedule({L"a.dll", L"B.DLL", L"Res\\"});
    EXPECT_EQ(before, ReadPendingList(&type));
    EXPECT_EQ(0, g_writes);
    EXPECT_TRUE(restartNeeded);
}

// Where the list cannot be written (no right to write the value), the
// system's own MoveFileExW adds each path: the list and the log lines come
// out as the direct write makes them.
TEST_F(NtPendingList, RefusedWriteLeavesTheSameListThroughTheSystem)
{
    std::vector<std::wstring> entries;
    for (int i = 10; i < 40; ++i)
        entries.push_back(L"Data\\d" + std::to_wstring(i) + L".dat");
    entries.push_back(L"Data\\");
    std::wstring existing = Rename(scratch / L"old.txt", scratch / L"new.txt") + Deletion(scratch / L"Data\\d17.dat");

    std::wstring lists[2];
    std::vector<std::string> logs[2];
    for (int refused = 0; refused < 2; ++refused) {
        WritePendingList(REG_MULTI_SZ, existing + kListEnd);
        g_writes = 0;
        g_writeAnswer = refused ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
        logs[refused] = LoggedLines(scratch, [&] { Schedule(entries); });
        EXPECT_EQ(1, g_writes);
        EXPECT_TRUE(restartNeeded);
        DWORD type = REG_NONE;
        lists[refused] = ReadPendingList(&type);
    }
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(logs[0], logs[1]);
    // The rename, the deletion that was pending, 29 new files and their folder.
    EXPECT_EQ(32u, PendingDeletes().size());
    EXPECT_EQ(31u, logs[0].size());
}

// A list that is not whole pairs, or not a REG_MULTI_SZ, is never rewritten
// by the program (the system may read it otherwise): MoveFileExW is asked.
TEST_F(NtPendingList, ListThatIsNotWholePairsIsLeftToTheSystem)
{
    struct MalformedCase {
        const char* name;
        DWORD type;
        std::wstring raw;
    } cases[] = {
        {"SourceWithoutTarget", REG_MULTI_SZ, L"\\??\\C:\\x" + kListEnd},
        {"TextAfterTheEnd", REG_MULTI_SZ, Deletion(L"C:\\x") + kListEnd + L"C:\\y" + kListEnd},
        {"NotAMultiString", REG_SZ, L"\\??\\C:\\x" + kListEnd},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        WritePendingList(c.type, c.raw);
        g_writes = 0;
        Schedule({L"e.dll"});
        EXPECT_EQ(0, g_writes);
        EXPECT_TRUE(restartNeeded);
    }
}

// The NT form of a path is the one MoveFileExW writes for it: full path,
// dots resolved, "\??\UNC\" for a network path, a "\\?\" path as written.
TEST(PendingOperationPath, IsTheFormMoveFileExWrites)
{
    PrefixStateGuard state;
    const wchar_t* paths[] = {
        L"C:\\qxt\\form\\a.txt",
        L"c:/qxt/form/b.txt",
        L"C:\\qxt\\form\\.\\c\\..\\d.txt",
        L"C:\\qxt\\form\\Sub\\.",
        L"C:\\qxt\\form\\trailing.",
        L"\\\\?\\C:\\qxt\\form\\..\\f.txt",
        L"relative\\g.txt",
        L"C:\\qxt\\form\\\u00dcn\u00efcode \u03a9.txt",
    };
    for (const wchar_t* path : paths) {
        ClearPendingFileRenames();
        ASSERT_TRUE(MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) << ToUtf8(path);
        std::vector<std::wstring> written = PendingFileRenames();
        ASSERT_EQ(2u, written.size()) << ToUtf8(path);
        wchar_t form[kPendingPathChars];
        ASSERT_TRUE(GetPendingOperationPath(path, form, kPendingPathChars)) << ToUtf8(path);
        EXPECT_EQ(written[0], std::wstring(form)) << ToUtf8(path);
    }
    wchar_t form[kPendingPathChars];
    // A network path, without asking the network.
    ASSERT_TRUE(GetPendingOperationPath(L"\\\\server\\share\\dir\\e.txt", form, kPendingPathChars));
    EXPECT_EQ(std::wstring(L"\\??\\UNC\\server\\share\\dir\\e.txt"), form);
    EXPECT_FALSE(GetPendingOperationPath(L"C:\\qxt\\form\\a.txt", form, 8));
}

// ---- NT family: a second run ----------------------------------------------------------

// A file still locked after a whole run is queued again by the next run; the
// restart then deletes it once, and the list names it once.
TEST(NtDeferredDeletion, SecondRunNamesAStillLockedFileOnce)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"ntsecond");
    std::wstring root = scratch / L"Zenqo\\Halvex";
    MakeTree(root, {L"bin\\other.dll"});
    LockedFile locked(root + L"\\bin\\core.dll");
    ASSERT_TRUE(locked.IsHeld());
    for (int run = 0; run < 2; ++run) {
        CUnInstallDlg dlg;
        RemoveFolderTree(&dlg, root.c_str(), RemoveWhole);
        ScheduleDeferredDeletions(&dlg);
        EXPECT_TRUE(dlg.restartNeeded);
    }
    std::vector<std::wstring> expected = {ToUpperAscii(root + L"\\bin\\core.dll"), ToUpperAscii(root + L"\\bin"),
                                          root};
    EXPECT_EQ(expected, PendingDeletes());
}

// ---- 9x family ------------------------------------------------------------------------

const wchar_t kProbe9x[] = L"fsprobe98.exe";

std::wstring WininitPath(const wchar_t* name)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\" + name;
}

// The Windows folder's wininit.ini and wininit.bak, and the version override,
// are this test's own; they go before and after it.
class Win9xDeferredDeletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clear();
        SetReportedVersion(kProbe9x, L"win98");
    }
    void TearDown() override
    {
        Clear();
        SetReportedVersion(kProbe9x, L"");
    }
    static void Clear()
    {
        SetFileAttributesW(WininitPath(L"wininit.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(WininitPath(L"wininit.ini").c_str());
        DeleteFileW(WininitPath(L"wininit.bak").c_str());
    }
    PrefixStateGuard state;
};

struct WininitCase {
    const char* name;
    const char* existing;  // NULL: no wininit.ini yet; "%OLD%" stands for the old file's short path
    const char* kept;      // what stands before the new lines afterwards
};

const WininitCase kWininitCases[] = {
    {"CreatedWithTheHeader", NULL, "[rename]\r\n"},
    {"OtherSectionLastGetsAHeader", "[boot]\r\nshell=x\r\n", "[boot]\r\nshell=x\r\n[rename]\r\n"},
    {"RenameSectionLastIsContinued", "[rename]\r\nNUL=%OLD%\r\n", "[rename]\r\nNUL=%OLD%\r\n"},
    {"LastLineWithoutLineBreak", "[Rename]\r\nNUL=%OLD%", "[Rename]\r\nNUL=%OLD%\r\n"},
};

class WininitTable : public Win9xDeferredDeletion, public ::testing::WithParamInterface<WininitCase> {};

std::string WithOldPath(std::string text, const std::string& old)
{
    for (size_t at = text.find("%OLD%"); at != std::string::npos; at = text.find("%OLD%"))
        text.replace(at, 5, old);
    return text;
}

// Every queued path but the program's own file is written as a "NUL=" line
// in short form, also paths that no longer exist and brand-named files; the
// restart then deletes them.
TEST_P(WininitTable, AppendsDeleteLinesThatTheRestartCarriesOut)
{
    const WininitCase& c = GetParam();
    ScratchFolder scratch(L"wininit");
    std::wstring probe = scratch / kProbe9x;
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"fsprobe.exe"), probe));
    std::wstring first = scratch / L"Some Folder\\A very long file name.txt";
    std::wstring second = scratch / L"Some Folder\\Second long name.config";
    std::wstring branded = scratch / L"zenqoplugin.dll";
    std::wstring gone = scratch / L"Some Folder\\gone.txt";
    std::wstring old = scratch / L"old.txt";
    MakeTree(scratch.Path(), {L"Some Folder\\A very long file name.txt", L"Some Folder\\Second long name.config",
                              L"zenqoplugin.dll", L"old.txt"});
    std::string oldShort = qxtest::ToUtf8(ShortPath(old));
    if (c.existing)
        ASSERT_TRUE(WriteTextFile(WininitPath(L"wininit.ini"), WithOldPath(c.existing, oldShort)));

    // A path the code page cannot hold would be written altered; it is left out.
    std::wstring foreign = scratch / L"\u03a9mega.txt";
    UINT codePage = GetACP();
    bool foreignWritten = codePage == CP_UTF8 || codePage == CP_UTF7;

    ProbeRun run = RunProbe(probe, {L"queue", first, L"queue", probe, L"queue", second, L"queue", gone, L"queue",
                                    branded, L"queue", foreign, L"schedule"});

    ASSERT_TRUE(run.ran) << run.output;
    ASSERT_TRUE(run.win9x) << "the version override did not take effect";
    EXPECT_TRUE(run.restartNeeded);
    EXPECT_TRUE(run.queued.empty());
    EXPECT_TRUE(PendingFileRenames().empty());
    std::string expected = WithOldPath(c.kept, oldShort) + "NUL=" + qxtest::ToUtf8(ShortPath(first)) + "\r\n" +
                           "NUL=" + qxtest::ToUtf8(ShortPath(second)) + "\r\n" + "NUL=" + qxtest::ToUtf8(gone) + "\r\n" + "NUL=" +
                           qxtest::ToUtf8(ShortPath(branded)) + "\r\n";
    std::string written = ReadTextFile(WininitPath(L"wininit.ini"));
    if (foreignWritten)
        EXPECT_EQ(0u, written.find(expected)) << written;
    else
        EXPECT_EQ(expected, written);

    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(PathExists(first));
    EXPECT_FALSE(PathExists(second));
    EXPECT_FALSE(PathExists(branded));
    EXPECT_TRUE(FileExists(probe));
    EXPECT_EQ(c.existing != NULL && strstr(c.existing, "%OLD%") != NULL, !PathExists(old));
    EXPECT_FALSE(PathExists(WininitPath(L"wininit.ini")));
}

INSTANTIATE_TEST_SUITE_P(Existing, WininitTable, ::testing::ValuesIn(kWininitCases),
                         [](const ::testing::TestParamInfo<WininitCase>& info) { return info.param.name; });

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// A path that a "NUL=" line of a "[rename]" section names already (its short
// form as written, in any case) is not written again, also not by a second
// run; one that only a line of another section names is.
TEST_F(Win9xDeferredDeletion, PathsThatWininitDeletesAlreadyAreNotWrittenAgain)
{
    ScratchFolder scratch(L"wininitonce");
    std::wstring probe = scratch / kProbe9x;
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"fsprobe.exe"), probe));
    MakeTree(scratch.Path(), {L"Some Folder\\First long name.txt", L"Some Folder\\Second long name.txt",
                              L"Some Folder\\Third long name.txt"});
    std::wstring first = scratch / L"Some Folder\\First long name.txt";
    std::wstring second = scratch / L"Some Folder\\Second long name.txt";
    std::wstring third = scratch / L"Some Folder\\Third long name.txt";
    std::string existing = "[rename]\r\nnul=" + LowerAscii(qxtest::ToUtf8(ShortPath(first))) + "\r\n[boot]\r\nNUL="
                           + qxtest::ToUtf8(ShortPath(second)) + "\r\n";
    ASSERT_TRUE(WriteTextFile(WininitPath(L"wininit.ini"), existing));
    std::string expected = existing + "[rename]\r\nNUL=" + qxtest::ToUtf8(ShortPath(second)) + "\r\nNUL="
                           + qxtest::ToUtf8(ShortPath(third)) + "\r\n";

    for (int run = 0; run < 2; ++run) {
        ProbeRun result = RunProbe(probe, {L"queue", first, L"queue", second, L"queue", third, L"schedule"});
        ASSERT_TRUE(result.ran) << result.output;
        ASSERT_TRUE(result.win9x);
        EXPECT_TRUE(result.restartNeeded);
        EXPECT_EQ(expected, ReadTextFile(WininitPath(L"wininit.ini"))) << "run " << run + 1;
    }
}

// A wininit.ini that cannot be opened (here: held open without sharing by
// another program) leaves the whole list unscheduled and asks for no restart.
TEST_F(Win9xDeferredDeletion, WininitThatCannotBeOpenedLeavesTheListAsItWas)
{
    ScratchFolder scratch(L"wininitlocked");
    std::wstring probe = scratch / kProbe9x;
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"fsprobe.exe"), probe));
    MakeTree(scratch.Path(), {L"a.txt"});
    std::string content = "[boot]\r\nshell=x\r\n";
    ASSERT_TRUE(WriteTextFile(WininitPath(L"wininit.ini"), content));
    LockedFile locked(WininitPath(L"wininit.ini"));
    ASSERT_TRUE(locked.IsHeld());

    ProbeRun run = RunProbe(probe, {L"queue", scratch / L"a.txt", L"schedule"});

    ASSERT_TRUE(run.ran) << run.output;
    ASSERT_TRUE(run.win9x);
    EXPECT_FALSE(run.restartNeeded);
    EXPECT_EQ(std::vector<std::wstring>{scratch / L"a.txt"}, run.queued);
    locked.Release();
    EXPECT_EQ(content, ReadTextFile(WininitPath(L"wininit.ini")));
}

} // namespace
