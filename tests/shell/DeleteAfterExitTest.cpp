// "/D": the command line split into handle and path, the folders tried after
// the file, and the mode run for real: qxcliun.exe started with an inherited
// handle of a process that ends later.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "shell/DeleteAfterExit.h"

using namespace qxtest;

namespace {

TEST(DeleteAfterExitCommand, TakesTheHandleAndTheWholeFullPath)
{
    struct CommandCase {
        const wchar_t* commandLine;
        long handle;
        const wchar_t* path;    // NULL: nothing is deleted
    } cases[] = {
        {L"/d 1234 C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe", 1234, L"C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe"},
        {L"/d abc C:\\Zenqo\\qxcliun.exe", 0, L"C:\\Zenqo\\qxcliun.exe"},
        {L"/D 12x C:\\Zenqo\\a b\\c d.exe", 12, L"C:\\Zenqo\\a b\\c d.exe"},
        {L"/d 5 \\\\server\\share\\Zenqo\\qxcliun.exe", 5, L"\\\\server\\share\\Zenqo\\qxcliun.exe"},
        // Resolved before use, so that ".." cannot lead the folder removal elsewhere.
        {L"/d 5 C:\\Zenqo\\..\\Windows\\x.exe", 5, L"C:\\Windows\\x.exe"},
        {L"/d 1234", 1234, NULL},
        {L"/d", 0, NULL},
        {L"/d 1234 qxcliun.exe", 1234, NULL},
        {L"/d 1234 \\Zenqo\\qxcliun.exe", 1234, NULL},
        {L"/d 1234 C:qxcliun.exe", 1234, NULL},
        // A server without a share names no file.
        {L"/d 1234 \\\\qxcliun.exe", 1234, NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qxtest::ToUtf8(c.commandLine));
        long handle = -7;
        wchar_t path[kDeleteAfterExitPathChars];
        BOOL parsed = ParseDeleteAfterExit(c.commandLine, &handle, path, kDeleteAfterExitPathChars);
        EXPECT_EQ(c.handle, handle);
        EXPECT_EQ(c.path != NULL, parsed != FALSE);
        EXPECT_EQ(std::wstring(c.path ? c.path : L""), std::wstring(path));
    }
}

TEST(DeleteAfterExitFolders, NeedTheBrandWordOnTheirPath)
{
    struct FolderCase {
        const wchar_t* path;
        std::vector<std::wstring> folders;
        std::vector<BOOL> retry;
    } cases[] = {
        {L"C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe",
         {L"C:\\Program Files\\Zenqo\\Halvex", L"C:\\Program Files\\Zenqo"}, {TRUE, TRUE}},
        {L"C:\\Zenqo\\A\\B\\qxcliun.exe", {L"C:\\Zenqo\\A\\B", L"C:\\Zenqo\\A", L"C:\\Zenqo"}, {TRUE, TRUE, FALSE}},
        // The third level needs "\Zenqo": a folder merely ending in the word stays.
        {L"C:\\MyZenqo\\A\\B\\qxcliun.exe", {L"C:\\MyZenqo\\A\\B", L"C:\\MyZenqo\\A"}, {TRUE, TRUE}},
        {L"C:\\Program Files\\zenqo\\Halvex\\qxcliun.exe", {}, {}},
        {L"C:\\Zenqo.exe", {}, {}},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(qxtest::ToUtf8(c.path));
        wchar_t folders[3][kDeleteAfterExitPathChars];
        BOOL retry[3];
        int count = BrandFoldersAbove(c.path, folders, retry);
        ASSERT_EQ(static_cast<int>(c.folders.size()), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(c.folders[i], std::wstring(folders[i]));
            EXPECT_EQ(c.retry[i], retry[i]);
        }
    }
}

// qxcliun.exe "/d <handle> <path>" with the handle inherited; returns its process.
HANDLE StartDeleteAfterExit(const std::wstring& handleText, const std::wstring& path, HANDLE inherited)
{
    // Only the program name is quoted. The path goes in bare even when it holds spaces, because
    // "/d" takes everything after the handle text as the path.
    std::wstring line = Quote(TestBinFile(L"qxcliun.exe")) + L" /d " + handleText + (path.empty() ? L"" : L" " + path);
    // CreateProcessW may write into its command line, so it gets a terminated buffer of its own
    // rather than the string's constant text.
    std::vector<wchar_t> text(line.begin(), line.end());
    text.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    // Handles are inherited only when the caller passes one. The current folder is NULL, so the
    // child shares the test's, which matters for relative names.
    if (!CreateProcessW(NULL, text.data(), NULL, NULL, inherited != NULL, 0, NULL, NULL, &startup, &info))
        return NULL;
    CloseHandle(info.hThread);
    // The caller owns this handle and must close it.
    return info.hProcess;
}

// The same for path, with the handle of a helper process started here (it
// holds heldFile) inherited, so that the mode waits for that process.
HANDLE StartWaitingFor(BackgroundProcess* waitedFor, const std::wstring& heldFile, const std::wstring& path)
{
    if (!waitedFor->Start(Quote(TestBinFile(L"filelocker.exe")) + L" " + Quote(heldFile) + L" QxAfterExitReady 60"))
        return NULL;
    HANDLE inheritable = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), waitedFor->Handle(), GetCurrentProcess(), &inheritable, SYNCHRONIZE,
                         TRUE, 0))
        return NULL;
    HANDLE run = StartDeleteAfterExit(std::to_wstring(reinterpret_cast<UINT_PTR>(inheritable)), path, inheritable);
    CloseHandle(inheritable);
    return run;
}

TEST(DeleteAfterExitRun, WaitsForTheProcessThenRemovesTheFileAndEmptyBrandFolders)
{
    ScratchFolder scratch(L"after-exit");
    std::wstring programFiles = scratch / L"Program Files";
    std::wstring halvex = programFiles + L"\\Zenqo\\Halvex Apps";
    std::wstring victim = halvex + L"\\victim copy.exe";
    ASSERT_TRUE(WriteTextFile(victim, "x"));

    BackgroundProcess waitedFor;
    HANDLE run = StartWaitingFor(&waitedFor, scratch / L"held.txt", victim);
    ASSERT_TRUE(run != NULL);

    // While the process runs, the file stays.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(run, 1500));
    EXPECT_TRUE(FileExists(victim));
    waitedFor.Kill();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run, 20000));
    DWORD exitCode = 1;
    GetExitCodeProcess(run, &exitCode);
    CloseHandle(run);

    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(PathExists(victim));
    EXPECT_FALSE(PathExists(halvex));
    EXPECT_FALSE(PathExists(programFiles + L"\\Zenqo"));
    EXPECT_TRUE(FolderExists(programFiles));
}

// After the process it waited for has ended, the mode gives the file 500 ms
// to be let go, and the first two folder levels a second attempt a second
// later: here the file is held 250 ms past the process's end, the first
// level empties 1 s after it and the second 2 s after it (each between the
// level's two attempts).
TEST(DeleteAfterExitRun, GivesTheFileTimeAndTheFoldersASecondAttempt)
{
    ScratchFolder scratch(L"after-exit-late");
    std::wstring programFiles = scratch / L"Program Files";
    std::wstring brand = programFiles + L"\\Zenqo";
    std::wstring level1 = brand + L"\\Halvex";
    std::wstring victim = level1 + L"\\setup-copy.exe";
    std::wstring late1 = level1 + L"\\late.tmp";
    std::wstring late2 = brand + L"\\late.tmp";
    for (const std::wstring& file : {victim, late1, late2})
        ASSERT_TRUE(WriteTextFile(file, "x"));
    HANDLE held = CreateFileW(victim.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    BackgroundProcess waitedFor;
    HANDLE run = StartWaitingFor(&waitedFor, scratch / L"other.txt", victim);
    ASSERT_TRUE(run != NULL);
    // The mode is waiting for the process before it ends.
    ASSERT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(run, 1000));

    waitedFor.Kill();
    DWORD ended = GetTickCount();
    auto sleepUntil = [ended](DWORD afterEndMs) {
        DWORD passed = GetTickCount() - ended;
        if (passed < afterEndMs)
            Sleep(afterEndMs - passed);
    };
    sleepUntil(250);
    CloseHandle(held);
    sleepUntil(1000);
    EXPECT_TRUE(DeleteFileW(late1.c_str()));
    sleepUntil(2000);
    EXPECT_TRUE(DeleteFileW(late2.c_str()));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run, 20000));
    CloseHandle(run);

    EXPECT_FALSE(PathExists(victim)) << "the file was still held when the mode deleted it";
    EXPECT_FALSE(PathExists(level1)) << "the first level was not tried again";
    EXPECT_FALSE(PathExists(brand)) << "the second level was not tried again";
    EXPECT_TRUE(FolderExists(programFiles));
}

TEST(DeleteAfterExitRun, WithoutAHandleDeletesAtOnceAndKeepsFoldersThatHoldSomething)
{
    ScratchFolder scratch(L"after-exit-nohandle");
    std::wstring brand = scratch / L"Zenqo";
    std::wstring victim = brand + L"\\Halvex\\qxcliun copy.exe";
    ASSERT_TRUE(WriteTextFile(victim, "x"));
    ASSERT_TRUE(WriteTextFile(brand + L"\\keep.txt", "k"));

    // "abc" parses to handle 0, so there is no process to wait for.
    HANDLE run = StartDeleteAfterExit(L"abc", victim, NULL);
    ASSERT_TRUE(run != NULL);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run, 20000));
    CloseHandle(run);

    EXPECT_FALSE(PathExists(victim));
    EXPECT_FALSE(PathExists(brand + L"\\Halvex"));
    // This file keeps the brand folder from being empty, so the removal ends after "Halvex".
    EXPECT_TRUE(FileExists(brand + L"\\keep.txt"));
}

TEST(DeleteAfterExitRun, WithoutAFullPathDeletesNothing)
{
    // The path field falls back on the handle text: a file of that name in the
    // current folder must survive.
    std::wstring decoy = TestBinFile(L"1234");
    ASSERT_TRUE(WriteTextFile(decoy, "d"));
    const wchar_t* lines[] = {L"1234", L"1234 1234"};
    for (const wchar_t* arguments : lines) {
        std::wstring text = arguments;
        size_t space = text.find(L' ');
        HANDLE run = StartDeleteAfterExit(text.substr(0, space), space == std::wstring::npos ? L"" : text.substr(space + 1), NULL);
        ASSERT_TRUE(run != NULL);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run, 20000));
        CloseHandle(run);
        EXPECT_TRUE(FileExists(decoy)) << qxtest::ToUtf8(arguments);
    }
    DeleteFileW(decoy.c_str());
}

} // namespace
