// Whole runs on a machine with the suite in every location the lookups find
// and its shortcuts on both desktops and in both menus: every suite folder and
// shortcut goes (or is emptied where the folder is kept), the canaries stay,
// the tools' uninstallers start with their command lines; and the main page's
// default button follows what detection found.
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include <shlobj.h>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

const int kUninstallButton = 1008;
const int kCancelButton = 1007;
const wchar_t kRecorderKey[] = L"software\\zenqo\\RecorderPlayback";

std::vector<RecordedCall> CallsOf(const std::wstring& exeName)
{
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : RecordedCalls()) {
        size_t slash = call.module.find_last_of(L'\\');
        if (ToUpperAscii(call.module.substr(slash + 1)) == ToUpperAscii(exeName))
            found.push_back(call);
    }
    return found;
}

TEST(LocationsRun, EverySuiteFolderAndShortcutGoesAndTheCanariesStay)
{
    const wchar_t* parts[] = {L"uninstaller", L"installrecords", L"agent", L"locations", L"shortcuts"};
    for (const wchar_t* part : parts)
        ASSERT_TRUE(rig::InstallPart(part)) << part;
    for (const rig::Trace& trace : rig::Inventory()) {
        if (trace.part == L"locations" || trace.part == L"locations-components" || trace.part == L"shortcuts"
            || trace.part == L"agent")
            ASSERT_TRUE(trace.present) << trace.what;
    }
    ClearRecordedCalls();

    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    if (prompt)
        PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(30000));

    for (const rig::Trace& trace : rig::Inventory()) {
        if (trace.part != L"locations" && trace.part != L"locations-components" && trace.part != L"shortcuts"
            && trace.part != L"agent")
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

    // The agent's panel was asked to unregister before its folder went.
    std::vector<RecordedCall> panel = CallsOf(L"RaPanel.exe");
    ASSERT_EQ(1u, panel.size());
    EXPECT_NE(std::wstring::npos, panel[0].commandLine.find(L"-UnRegServer"));

    // Each authoring tool's uninstaller starts from the copy taken at the start
    // of the removal, once; the later call of the same tool starts it again
    // only while its value is still in the registry.
    std::vector<RecordedCall> msiAuthor = CallsOf(L"MSIAuthorUninstall.exe");
    ASSERT_EQ(1u, msiAuthor.size());
    EXPECT_NE(std::wstring::npos, msiAuthor[0].commandLine.find(L"MSIAuthorUninstall.exe\" /msi"));
    std::vector<RecordedCall> olAuthor = CallsOf(L"OLAuthorUninstall.exe");
    size_t expectedStarts = RegValueExists(HKEY_CURRENT_USER, kRecorderKey, L"OLAuthor") ? 2 : 1;
    ASSERT_EQ(expectedStarts, olAuthor.size());
    for (const RecordedCall& call : olAuthor)
        EXPECT_NE(std::wstring::npos, call.commandLine.find(L"OLAuthorUninstall.exe\" /u"));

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
        EXPECT_EQ(kCancelButton, DefaultButton(page));
        PressButton(page, kCancelButton);
        EXPECT_TRUE(bare.Wait(20000));
    }
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    ASSERT_TRUE(rig::InstallPart(L"locations"));
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    EXPECT_EQ(kUninstallButton, DefaultButton(page));
    PressButton(page, kCancelButton);
    EXPECT_TRUE(run.Wait(20000));
}

} // namespace
