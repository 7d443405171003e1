// Handing the queue to the system for deletion at the next start: pending
// file-rename operations on the NT family, wininit.ini on the 9x family (run
// in fsprobe under a win98 version override), each followed by a simulated
// restart that carries them out.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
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

// ---- 9x family ------------------------------------------------------------------------

const wchar_t kProbe9x[] = L"fsprobe98.exe";

std::wstring WininitPath(const wchar_t* name)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\" + name;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());  // the fixtures' paths are ASCII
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
    std::string oldShort = Narrow(ShortPath(old));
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
    std::string expected = WithOldPath(c.kept, oldShort) + "NUL=" + Narrow(ShortPath(first)) + "\r\n" +
                           "NUL=" + Narrow(ShortPath(second)) + "\r\n" + "NUL=" + Narrow(gone) + "\r\n" + "NUL=" +
                           Narrow(ShortPath(branded)) + "\r\n";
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
