// Removal of the agent's kernel-driver service "QXNT40K", registered for real
// through the service manager, with a recording stand-in for "net".
#include <gtest/gtest.h>
#include "AgentTestSupport.h"
#include "TestSupport.h"
#include "remoteaccess/AgentDriverService.h"
#include "wizard/UnInstallDlg.h"
#include "util/AnsiText.h"

using namespace qxtest;
using namespace agenttest;

namespace {

class DriverService : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteServiceIfPresent(kDriverService);
        ClearRecordedCalls();
        ASSERT_TRUE(net.IsInPlace());
    }
    void TearDown() override
    {
        DeleteServiceIfPresent(kDriverService);
        ClearRecordedCalls();
    }
    RecordingNetCommand net;
};

TEST_F(DriverService, IsStoppedAndDeletedWithNetFromTheSystemFolder)
{
    ASSERT_TRUE(CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys"));

    RemoveAgentDriverService();

    EXPECT_FALSE(ServiceExists(kDriverService));
    // "net" is started without waiting for it, two seconds before the service goes.
    ASSERT_TRUE(WaitUntil([this]() { return !net.CommandLines().empty(); }, 10000));
    std::vector<std::wstring> lines = net.CommandLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(EqualsIgnoreCase(Quote(SystemFolder() + L"\\net.exe") + L" stop qxnt40k", lines[0]))
        << std::string(lines[0].begin(), lines[0].end());
}

TEST_F(DriverService, WithoutTheServiceNothingIsStarted)
{
    ASSERT_FALSE(ServiceExists(kDriverService));

    RemoveAgentDriverService();

    // Give a wrongly started command the time to show up.
    Sleep(1500);
    EXPECT_TRUE(net.CommandLines().empty());
    EXPECT_FALSE(ServiceExists(kDriverService));
}

TEST_F(DriverService, StaysOnWindows98)
{
    ASSERT_TRUE(CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys"));
    ProcessResult result = RunHelperAsVersion(L"raprobe.exe", L"raprobedrv98.exe", L"win98", L"driver");
    ASSERT_TRUE(result.finished);
    ASSERT_NE(std::string::npos, result.output.find("done"));

    EXPECT_TRUE(ServiceExists(kDriverService));
    // Had the probe gone on, "net" would have run during its two-second pause.
    EXPECT_TRUE(net.CommandLines().empty());
}

// "net stop" runs first, while the service still exists, and the service is
// stopped and deleted two seconds later.
TEST_F(DriverService, NetStopRunsBeforeTheServiceGoes)
{
    ASSERT_TRUE(net.ProbeService(kDriverService));
    ASSERT_TRUE(CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys"));

    DWORD start = GetTickCount();
    RemoveAgentDriverService();
    DWORD elapsed = GetTickCount() - start;

    EXPECT_FALSE(ServiceExists(kDriverService));
    EXPECT_GE(elapsed, 1900u);
    ASSERT_TRUE(WaitUntil([this]() { return !net.Records().empty(); }, 10000));
    std::vector<std::wstring> records = net.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_NE(std::wstring::npos, records[0].find(L";service=present"))
        << std::string(records[0].begin(), records[0].end());
}

// ---- the command line in the ANSI code page ------------------------------------
//
// The UTF code pages refuse the no-best-fit flag and a used-default answer
// (the conversion then fails and "net stop" would never start). Wine accepts
// both there and cannot be given UTF-8 as its ANSI code page, so the choice of
// arguments is tested on its own.

struct CodePageCase {
    const char* name;
    UINT codePage;
    DWORD flags;
    bool askUsedDefault;
};

const CodePageCase kCodePageCases[] = {
    {"Utf8", CP_UTF8, 0, false},
    {"Utf7", CP_UTF7, 0, false},
    {"WesternEuropean", 1252, WC_NO_BEST_FIT_CHARS, true},
    {"Japanese", 932, WC_NO_BEST_FIT_CHARS, true},
    {"Oem", 437, WC_NO_BEST_FIT_CHARS, true},
};

class CodePageTable : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTable, ChoosesArgumentsThatCodePageAccepts)
{
    const CodePageCase& c = GetParam();
    AnsiConversion conversion = AnsiConversionFor(c.codePage);
    EXPECT_EQ(c.flags, conversion.flags);
    EXPECT_EQ(c.askUsedDefault, conversion.askUsedDefault != FALSE);
    // The arguments chosen are accepted for that code page.
    char out[64];
    BOOL usedDefault = FALSE;
    EXPECT_GT(WideCharToMultiByte(c.codePage, conversion.flags, L"net stop qxnt40k", -1, out, sizeof(out), NULL,
                                  conversion.askUsedDefault ? &usedDefault : NULL),
              0);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTable, ::testing::ValuesIn(kCodePageCases),
                         [](const ::testing::TestParamInfo<CodePageCase>& info) { return info.param.name; });

// A character without an exact form in the code page would name another
// program: such a text is not converted at all.
TEST(ExactAnsi, ConvertsOnlyWhatTheCodePageHoldsExactly)
{
    ASSERT_EQ(1252u, GetACP()) << "the cases below are written for code page 1252";
    char out[64];
    EXPECT_TRUE(ToExactAnsi(L"\"C:\\windows\\system32\\net.exe\" stop qxnt40k", out, sizeof(out)));
    EXPECT_STREQ("\"C:\\windows\\system32\\net.exe\" stop qxnt40k", out);
    EXPECT_TRUE(ToExactAnsi(L"caf\u00e9", out, sizeof(out)));
    EXPECT_FALSE(ToExactAnsi(L"C:\\\u0444\\net.exe", out, sizeof(out)));   // no Cyrillic in 1252
    EXPECT_FALSE(ToExactAnsi(L"C:\\\u0101\\net.exe", out, sizeof(out)));   // would become "a"
    EXPECT_FALSE(ToExactAnsi(L"net stop qxnt40k", out, 8));                  // does not fit
}

} // namespace

// ---- the driver after an interrupted run ---------------------------------------------

namespace {

// The agent's records stage on its own, with the driver's service and file laid.
class DriverWithoutRecords : public DriverService {
protected:
    void SetUp() override
    {
        DriverService::SetUp();
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
        ASSERT_TRUE(CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys"));
        ASSERT_TRUE(MakeFolders(SystemFolder() + L"\\drivers"));
        ASSERT_TRUE(WriteTextFile(driver, "driver"));
    }
    void TearDown() override
    {
        DeleteFileW(driver.c_str());
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
        DriverService::TearDown();
    }
    void RunAgentRecordsStage()
    {
        CUnInstallDlg dlg;
        dlg.stage = StageAgentRecords;
        dlg.StepRemoval();
        EXPECT_EQ(static_cast<unsigned>(StageSuiteRegistry), dlg.stage);
    }
    const std::wstring driver = SystemFolder() + L"\\drivers\\qxnt40k.sys";
};

// An earlier run deleted the install records and ended before the driver:
// the stage finds the service by its name and the file in the drivers folder.
TEST_F(DriverWithoutRecords, GoesByItsNames)
{
    RunAgentRecordsStage();
    EXPECT_FALSE(ServiceExists(kDriverService));
    EXPECT_FALSE(FileExists(driver));
}

// A record of the meeting side, which stays, lists the driver's file: the
// service and the file stay, as with the agent's own record.
TEST_F(DriverWithoutRecords, StaysWhileARecordThatStaysListsIt)
{
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK\\Deinstall\\Zenqo Meetings\\Halvex\\500",
                             L"qxnt40k.sys", driver, KEY_WOW64_32KEY));
    RunAgentRecordsStage();
    EXPECT_TRUE(ServiceExists(kDriverService));
    EXPECT_TRUE(FileExists(driver));
}

} // namespace
