// Whole runs on a machine with the suite in every location the lookups find
// and its shortcuts on both desktops and in both menus: every suite folder and
// shortcut goes (or is emptied where the folder is kept), the canaries stay,
// nothing that the trust check refuses runs, nor anything planted beside the
// suite's components; and the main page's default button follows what
// detection found.
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <shlobj.h>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {


bool IsCheckedPart(const std::wstring& part)
{
    return part == L"locations" || part == L"locations-components" || part == L"shortcuts" || part == L"agent"
           || part == L"loadplants";
}

// The rig's path of a file of that name.
std::wstring TracedPath(const std::wstring& exeName)
{
    for (const rig::Trace& trace : rig::Inventory()) {
        size_t slash = trace.what.find_last_of(L'\\');
        if (slash != std::wstring::npos && ToUpperAscii(trace.what.substr(slash + 1)) == ToUpperAscii(exeName))
            return trace.what;
    }
    return exeName;
}

TEST(LocationsRun, EverySuiteFolderAndShortcutGoesAndTheCanariesStay)
{
    const wchar_t* parts[] = {L"uninstaller", L"installrecords", L"agent", L"locations", L"shortcuts",
                              L"loadplants"};
    for (const wchar_t* part : parts)
        ASSERT_TRUE(rig::InstallPart(part)) << part;
    for (const rig::Trace& trace : rig::Inventory()) {
        if (IsCheckedPart(trace.part))
            ASSERT_TRUE(trace.present) << trace.what;
    }
    ClearRecordedCalls();
    scenario::RemovalLogFile runLog(L"locations-removal.log");

    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    if (prompt)
        PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(30000));

    for (const rig::Trace& trace : rig::Inventory()) {
        if (!IsCheckedPart(trace.part))
            continue;
        if (trace.canary)
            EXPECT_TRUE(trace.present) << "canary gone: " << trace.what;
        else
            EXPECT_FALSE(trace.present) << "left behind: " << trace.what;
    }
    // The local application data keeps its brand folder, emptied.
    wchar_t local[MAX_PATH] = L"";
    SHGetFolderPathW(NULL, CSIDL_LOCAL_APPDATA, NULL, 0, local);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((std::wstring(local) + L"\\Zenqo\\*").c_str(), &entry);
    int entries = 0;
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &entry))
        entries += wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    EXPECT_EQ(1, entries) << "only the nested brand folder stays";

    // Nothing was loaded from a user profile's plug-ins or from LocalLow.
    wchar_t low[MAX_PATH] = L"";
    ExpandEnvironmentStringsW(L"%USERPROFILE%\\AppData\\LocalLow", low, MAX_PATH);
    for (const RecordedCall& call : RecordedCalls()) {
        std::wstring module = ToUpperAscii(call.module);
        EXPECT_EQ(std::wstring::npos, module.find(L"\\ALICE\\")) << call.module;
        EXPECT_EQ(std::wstring::npos, module.find(ToUpperAscii(low))) << call.module;
    }

    // Under Wine the running user owns every file and the token is split: the
    // trust check refuses the agent's panel and components and the tools'
    // uninstallers (the removal log names the rule), and nothing that was
    // planted runs. The components still go with their folders; the tools'
    // uninstallers are the tools' own and stay. How each runs under a token
    // that is not split is shown with the token supplied (StartSites).
    EXPECT_TRUE(RecordedCalls().empty()) << RecordedCalls()[0].what;
    std::string log = runLog.Text();
    for (const std::wstring& refused : {rig::SuiteFolder() + L"\\319\\RaPanel.exe",
                                        rig::SuiteFolder() + L"\\319\\qxasuicom.dll",
                                        TracedPath(L"MSIAuthorUninstall.exe"), TracedPath(L"OLAuthorUninstall.exe"),
                                        TracedPath(L"QXASUninstall.exe")})
        EXPECT_NE(std::string::npos, log.find("\trefused\tfile\t" + ToUtf8(refused) + "\towner not trusted\r\n"))
            << ToUtf8(refused) << "\n" << log;
    // Only the system's own program ran (it is held, not judged).
    for (size_t ran = log.find("\tran\t"); ran != std::string::npos; ran = log.find("\tran\t", ran + 1))
        EXPECT_EQ(ran + 4, log.find("\tprogram\t\"" + ToUtf8(SystemFolder()) + "\\net.exe\" stop ", ran)) << log;

    // The keys the removal deleted stay deleted.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\SMTShortcut", KEY_WOW64_32KEY));
}

// Enter uninstalls where the suite is found, and leaves where it is not.
TEST(DetectionRun, UninstallIsTheDefaultButtonOnlyWhereTheSuiteIs)
{
    {
        BackgroundProcess bare;
        ASSERT_TRUE(bare.Start(Quote(TestBinFile(L"qxcliun.exe")), TestBinDir()));
        HWND question = WaitForUninstallerDialog(bare.Id(), MessageBox109, 20000);
        ASSERT_TRUE(question != NULL);
        PressButton(question, 1);
        HWND page = WaitForUninstallerDialog(bare.Id(), MainPage, 20000);
        ASSERT_TRUE(page != NULL);
        EXPECT_EQ(IDC_CANCEL, DefaultButton(page));
        PressButton(page, IDC_CANCEL);
        EXPECT_TRUE(bare.Wait(20000));
    }
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    ASSERT_TRUE(rig::InstallPart(L"locations"));
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    EXPECT_EQ(IDC_UNINSTALL, DefaultButton(page));
    PressButton(page, IDC_CANCEL);
    EXPECT_TRUE(run.Wait(20000));
}

} // namespace
