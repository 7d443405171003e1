// The installed uninstaller against the suite's system-wide traces: the
// document printer in the spooler, the agent's entries in the machine Path or
// in autoexec.bat, the Office add-in keys and the per-user uninstall entries;
// and "/R", which writes the Add/Remove Programs entry.
// Wine has no printer connections, so the new default before Vista is the
// first local printer; its user is always an administrator, so "/R" writes
// the machine-wide entry.
#include <gtest/gtest.h>
#include "Rig.h"
#include "RigSpooler.h"
#include "RigSystemPath.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <shlobj.h>
#include <winspool.h>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

const std::wstring kEntry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

// Runs the program (the installed one, or a copy) unattended to its end.
void RunUnattended(const std::wstring& program = L"")
{
    UninstallerRun run;
    ASSERT_TRUE(program.empty() ? run.Start(L"v_meet") : run.StartCopy(program, L"v_meet"));
    HWND page = run.WaitMainPage(120000);
    ASSERT_TRUE(page != NULL);
    ASSERT_TRUE(run.WaitFinished(page, 120000));
    PressButton(page, IDC_FINISH);
    ASSERT_TRUE(run.Wait(30000));
}

// The removal log of a run, kept in a file that the run's environment names.
class RunLog : public scenario::RemovalLogFile {
public:
    RunLog() : RemovalLogFile(L"system-cleanup-log.txt") {}
    ~RunLog() { DeleteFileW(Path().c_str()); }
    // TRUE when a line holds "action<TAB>kind<TAB>what" (and detail, when
    // given), ignoring ASCII case: key names are logged as the registry spells them.
    bool Has(const std::string& action, const std::string& kind, const std::wstring& what, const std::string& detail = "")
    {
        std::string line = "\t" + action + "\t" + kind + "\t" + std::string(what.begin(), what.end());
        if (!detail.empty())
            line += "\t" + detail;
        return Upper(Text()).find(Upper(line + "\r\n")) != std::string::npos;
    }
private:
    static std::string Upper(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return text;
    }
};

void ExpectNoSuiteTraceLeft()
{
    for (const rig::Trace& t : rig::Inventory()) {
        if (t.part == L"printer" || t.part == L"path" || t.part == L"office" || t.part == L"client-entries")
            EXPECT_EQ(t.canary, t.present) << std::string(t.what.begin(), t.what.end());
    }
}

class SystemCleanup : public ::testing::Test {
protected:
    void SetUp() override
    {
        const wchar_t* parts[] = {L"uninstaller", L"printer", L"path", L"office", L"client-entries"};
        for (const wchar_t* part : parts)
            ASSERT_TRUE(rig::InstallPart(part)) << std::string(part, part + wcslen(part));
    }
};

TEST_F(SystemCleanup, Windows7RemovesPrinterPathEntriesAddinsAndEntries)
{
    std::wstring pathBefore = rig::ReadMachinePath(NULL);
    ASSERT_TRUE(rig::SetDefaultPrinterDevice(std::wstring(rig::kDocumentPrinter) + L",winspool," + rig::kDocumentPrinterPort));
    RunLog log;

    RunUnattended();

    EXPECT_TRUE(log.Has("removed", "printer", rig::kDocumentPrinter)) << log.Text();
    EXPECT_TRUE(log.Has("removed", "driver", rig::kDocumentPrinter));
    EXPECT_TRUE(log.Has("removed", "port", rig::kDocumentPrinterPort));
    EXPECT_TRUE(log.Has("removed", "path-entry", L"Path: " + rig::AgentPathEntries()));
    EXPECT_TRUE(log.Has("removed", "key", L"HKU\\.DEFAULT\\" + kEntry));
    EXPECT_TRUE(log.Has("kept", "key", L"HKCU\\Software\\Microsoft\\Office\\14.0\\PowerPoint\\AddIns\\ZenqoPD",
                        "holds subkeys"));

    ExpectNoSuiteTraceLeft();
    // Exactly the agent's entries went; the rest keeps its text, case and type.
    unsigned long type = 0;
    std::wstring expected = pathBefore;
    expected.erase(expected.find(L";" + rig::AgentPathEntries()), rig::AgentPathEntries().size() + 1);
    EXPECT_EQ(expected, rig::ReadMachinePath(&type));
    EXPECT_EQ(static_cast<unsigned long>(REG_EXPAND_SZ), type);
    // Vista and later choose the new default themselves: the program writes none.
    EXPECT_EQ(std::wstring::npos, rig::DefaultPrinterDevice().find(L",winspool,")) << rig::DefaultPrinterDevice();
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kEntry, KEY_WOW64_32KEY));
}

TEST_F(SystemCleanup, WindowsXpMakesTheFirstLocalPrinterTheDefault)
{
    ASSERT_TRUE(rig::SetDefaultPrinterDevice(std::wstring(rig::kDocumentPrinter) + L",winspool," + rig::kDocumentPrinterPort));
    SetReportedVersion(L"qxcliun.exe", L"winxp");

    RunUnattended();

    ExpectNoSuiteTraceLeft();
    std::wstring first = rig::FirstPrinterListed(PRINTER_ENUM_LOCAL);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first + L",winspool," + rig::PortOfPrinter(first), rig::DefaultPrinterDevice());
}

TEST_F(SystemCleanup, DriverAndPortThatOtherPrintersUseStay)
{
    // One canary printer more on the suite's driver and another on its port.
    ASSERT_TRUE(rig::AddPrinterOn(L"Qx Shares The Driver", L"FILE:", rig::kDocumentPrinter));
    ASSERT_TRUE(rig::AddPrinterOn(L"Qx Shares The Port", rig::kDocumentPrinterPort, rig::kCanaryDriver));
    RunLog log;

    RunUnattended();

    EXPECT_TRUE(log.Has("kept", "driver", rig::kDocumentPrinter, "used by another printer")) << log.Text();
    EXPECT_TRUE(log.Has("kept", "port", rig::kDocumentPrinterPort, "used by another printer"));

    EXPECT_FALSE(rig::PrinterExists(rig::kDocumentPrinter));
    EXPECT_TRUE(rig::DriverExists(rig::kDocumentPrinter));
    EXPECT_TRUE(rig::PortExists(rig::kDocumentPrinterPort));
    EXPECT_TRUE(rig::PrinterExists(L"Qx Shares The Driver"));
    EXPECT_TRUE(rig::PrinterExists(L"Qx Shares The Port"));
}

TEST_F(SystemCleanup, PathCasesKeepTheirTypeAndLoseOnlyTheAgentEntries)
{
    std::wstring copy = L"C:\\qxt\\elsewhere\\qxcliun.exe";
    ASSERT_TRUE(CopyFileTo(rig::UninstallerPath(), copy));
    struct PathCase {
        const char* name;
        unsigned long type;
        std::wstring before;
        std::wstring after;
        std::wstring program;       // "" the installed uninstaller
    } cases[] = {
        {"AtTheBeginning", REG_SZ, rig::AgentPathEntries() + L";C:\\windows\\system32;C:\\windows",
         L";C:\\windows\\system32;C:\\windows", L""},
        {"Absent", REG_EXPAND_SZ, L"%SystemRoot%\\system32;" + rig::ToolsPathEntry(),
         L"%SystemRoot%\\system32;" + rig::ToolsPathEntry(), L""},
        // The suite folder that the Add/Remove Programs entry records.
        {"FromAnotherFolder", REG_EXPAND_SZ, L"%SystemRoot%\\system32;" + rig::AgentPathEntries(),
         L"%SystemRoot%\\system32", copy},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run deletes the Add/Remove Programs entry: the next finds it as installed.
        ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
        ASSERT_TRUE(rig::WriteMachinePath(c.type, c.before));
        RunUnattended(c.program);
        unsigned long type = 0;
        EXPECT_EQ(c.after, rig::ReadMachinePath(&type));
        EXPECT_EQ(c.type, type);
    }
}

TEST_F(SystemCleanup, Windows98TakesTheLineOutOfAutoexec)
{
    std::wstring pathBefore = rig::ReadMachinePath(NULL);
    SetReportedVersion(L"qxcliun.exe", L"win98");
    struct AutoexecCase {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"WithTheLine", rig::AutoexecWithAgentLine(), "@echo off\r\nset temp=C:\\TEMP\r\nrem end\r\n"},
        {"WithoutTheLine", "@echo off\r\nset path=C:\\DOS\r\n", "@echo off\r\nset path=C:\\DOS\r\n"},
    };
    for (const AutoexecCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig::InstallAutoexec(c.before));
        RunUnattended();
        EXPECT_EQ(c.after, ReadTextFile(rig::AutoexecPath()));
    }
    // The 9x family has no machine Path: it stays as it was.
    EXPECT_EQ(pathBefore, rig::ReadMachinePath(NULL));
}

// A copy of the program started from a user's Downloads folder, beside a
// library planted there as "winspool.drv": the spooler comes from the system
// folder, the planted library is never loaded, and the printer still goes.
// Wine prefers its own built-in spooler to a file beside the program; the
// program's library overrides make it look for a file first, as Windows does
// for a library that it does not keep as a known DLL.
TEST_F(SystemCleanup, CopyInDownloadsLoadsNoSpoolerBesideIt)
{
    std::wstring downloads = ShellFolderPath(CSIDL_PROFILE) + L"\\Downloads";
    ASSERT_TRUE(MakeFolders(downloads));
    std::wstring copy = downloads + L"\\qxcliun.exe";
    ASSERT_TRUE(CopyFileTo(rig::UninstallerPath(), copy));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"plantedlib.dll"), downloads + L"\\winspool.drv"));
    ClearRecordedCalls();
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\qxcliun.exe\\DllOverrides",
                             L"winspool.drv", L"native,builtin"));

    RunUnattended(copy);

    EXPECT_FALSE(rig::PrinterExists(rig::kDocumentPrinter));
    for (const RecordedCall& call : RecordedCalls())
        EXPECT_NE(L"loaded", call.what) << std::string(call.module.begin(), call.module.end());
}

TEST(RegisterEntry, AdministratorWritesTheMachineEntryFromARenamedCopy)
{
    ASSERT_TRUE(rig::InstallPart(L"client-entries"));
    std::wstring renamed = rig::SuiteFolder() + L"\\qxcliun-update.exe";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxcliun.exe"), renamed));

    UninstallerRun run;
    ASSERT_TRUE(run.StartCopy(renamed, L"/R"));
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());

    std::wstring path = rig::SuiteFolder() + L"\\qxcliun.exe";
    EXPECT_EQ(L"Zenqo", GetRegString(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName", KEY_WOW64_32KEY));
    EXPECT_EQ(L"\"" + path + L"\"", GetRegString(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString", KEY_WOW64_32KEY));
    EXPECT_EQ(path + L",-103", GetRegString(HKEY_LOCAL_MACHINE, kEntry, L"DisplayIcon", KEY_WOW64_32KEY));
    EXPECT_EQ(L"Customer Support", GetRegString(HKEY_LOCAL_MACHINE, kEntry, L"Contact", KEY_WOW64_32KEY));
    const wchar_t* named[] = {L"Publisher", L"URLInfoAbout", L"HelpLink"};
    for (const wchar_t* name : named)
        EXPECT_FALSE(GetRegString(HKEY_LOCAL_MACHINE, kEntry, name, KEY_WOW64_32KEY).empty());
    HKEY entry = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &entry));
    DWORD group = 0;
    DWORD bytes = sizeof(group);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(entry, L"InstallerGroup", NULL, NULL, reinterpret_cast<BYTE*>(&group), &bytes));
    RegCloseKey(entry);
    EXPECT_EQ(544u, group);
    // The per-user copies are gone.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kEntry));
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, L".DEFAULT\\" + kEntry));
}

} // namespace
