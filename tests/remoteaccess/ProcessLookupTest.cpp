// The process lookup by executable name against real processes: a helper
// copied under a name of its own, found in any letter case; names that no
// process has; the process-status library bound once from the system folder.
#include <gtest/gtest.h>
#include "AgentTestSupport.h"
#include "TestSupport.h"
#include "remoteaccess/ProcessLookup.h"

using namespace qxtest;
using agenttest::EqualsIgnoreCase;

namespace {

class ProcessLookup : public ::testing::Test {
protected:
    ProcessLookup() : folder(L"lookup") {}
    void SetUp() override
    {
        ClearRecordedCalls();
        program = folder / L"QxLookupTarget.exe";
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), program));
        ASSERT_TRUE(target.Start(Quote(program) + L" --linger-ms=60000"));
        // The process is listed as soon as it exists; its name is readable once its image is mapped.
        ASSERT_TRUE(WaitUntil([]() {
            HANDLE found = FindProcessByName(L"QxLookupTarget.exe");
            if (found)
                CloseHandle(found);
            return found != NULL;
        }, 20000));
    }
    void TearDown() override
    {
        target.Kill();
        ClearRecordedCalls();
    }
    ScratchFolder folder;
    std::wstring program;
    BackgroundProcess target;
};

struct NameCase {
    const char* name;
    const wchar_t* exeName;
};

const NameCase kMatchingNames[] = {
    {"AsCopied", L"QxLookupTarget.exe"},
    {"LowerCase", L"qxlookuptarget.exe"},
    {"UpperCase", L"QXLOOKUPTARGET.EXE"},
};

TEST_F(ProcessLookup, FindsTheProcessInAnyLetterCase)
{
    for (size_t i = 0; i < sizeof(kMatchingNames) / sizeof(kMatchingNames[0]); ++i) {
        HANDLE found = FindProcessByName(kMatchingNames[i].exeName);
        ASSERT_TRUE(found != NULL) << kMatchingNames[i].name;
        EXPECT_EQ(target.Id(), GetProcessId(found)) << kMatchingNames[i].name;
        CloseHandle(found);
    }
}

TEST_F(ProcessLookup, TheHandleCanBeWaitedOn)
{
    HANDLE found = FindProcessByName(L"QXLOOKUPTARGET.EXE");
    ASSERT_TRUE(found != NULL);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(found, 0));
    TerminateProcess(target.Handle(), 7);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(found, 10000));
    CloseHandle(found);
}

const NameCase kNamesWithoutProcess[] = {
    {"NoSuchProgram", L"QxNoSuchProgram.exe"},
    {"PartOfARunningName", L"QxLookupTarget"},
    {"LongerThanARunningName", L"QxLookupTarget.exe.exe"},
    // 64-bit processes cannot be read by a 32-bit one: their names stay
    // unknown, and that placeholder must not match either.
    {"ThePlaceholder", L"unknown"},
    {"NoName", NULL},
};

TEST_F(ProcessLookup, YieldsNoneForANameThatNoProcessHas)
{
    for (size_t i = 0; i < sizeof(kNamesWithoutProcess) / sizeof(kNamesWithoutProcess[0]); ++i) {
        HANDLE found = FindProcessByName(kNamesWithoutProcess[i].exeName);
        EXPECT_TRUE(found == NULL) << kNamesWithoutProcess[i].name;
        if (found)
            CloseHandle(found);
    }
}

TEST(ProcessLookupBinding, LoadsTheSystemLibraryOnceAndFreesItAtRelease)
{
    ReleaseProcessLookup();
    ASSERT_TRUE(GetModuleHandleW(L"psapi.dll") == NULL) << "something else in this program loaded psapi";

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FindProcessByName(L"QxNoSuchProgram.exe") == NULL);
    HMODULE bound = GetModuleHandleW(L"psapi.dll");
    ASSERT_TRUE(bound != NULL);
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(bound, path, MAX_PATH);
    // Under WOW64 the system folder of a 32-bit process may be reported by its real name.
    wchar_t wow64Folder[MAX_PATH] = L"";
    GetSystemWow64DirectoryW(wow64Folder, MAX_PATH);
    EXPECT_TRUE(EqualsIgnoreCase(agenttest::SystemFolder() + L"\\psapi.dll", path)
                || EqualsIgnoreCase(std::wstring(wow64Folder) + L"\\psapi.dll", path))
        << std::string(path, path + lstrlenW(path));

    // Three lookups, one release: the library was loaded once and is gone now.
    ReleaseProcessLookup();
    EXPECT_TRUE(GetModuleHandleW(L"psapi.dll") == NULL);

    // A lookup after the release binds it again.
    EXPECT_TRUE(FindProcessByName(L"QxNoSuchProgram.exe") == NULL);
    EXPECT_TRUE(GetModuleHandleW(L"psapi.dll") != NULL);
    ReleaseProcessLookup();
}

} // namespace
