// The authoring tools' uninstallers: recordingexe.exe copies named as the
// tools' uninstallers stand in for them and record how they were started.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "SuppliedTrust.h"
#include "registry/ToolUninstallers.h"
#include "wizard/UnInstallDlg.h"
#include <tlhelp32.h>
#include <memory>

using namespace qxtest;

namespace {

const wchar_t kRecorderKey[] = L"software\\zenqo\\RecorderPlayback";
const wchar_t kQxasKey[] = L"Software\\Zenqo\\QXAS";


bool ProcessRunning(const std::wstring& exeName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = lstrcmpiW(entry.szExeFile, exeName.c_str()) == 0;
    CloseHandle(snapshot);
    return found;
}

void RemoveToolKeys()
{
    DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\Zenqo");
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kQxasKey, KEY_WOW64_32KEY);
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kQxasKey, KEY_WOW64_64KEY);
}

// The three steps, each with where its tool records its uninstaller and the
// command line the uninstaller must see.
struct ToolCase {
    const char* name;
    const wchar_t* exeName;
    void (*run)();
    void (*record)(const std::wstring& value);      // writes the value where the step reads it
    std::wstring (*command)(const std::wstring& path);
};

void RecordMsiAuthor(const std::wstring& value)
{
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"MSIAuthor", value));
}
void RecordOLAuthor(const std::wstring& value)
{
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"OLAuthor", value));
}
void RecordQxas(const std::wstring& value)
{
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kQxasKey, L"Path", value, KEY_WOW64_32KEY));
}
std::wstring MsiAuthorCommand(const std::wstring& path) { return L"\"" + path + L"\" /msi"; }
std::wstring OLAuthorCommand(const std::wstring& path) { return L"\"" + path + L"\" /u"; }
std::wstring QxasCommand(const std::wstring&) { return L" /u"; }

const ToolCase kTools[] = {
    {"MsiAuthor", L"MSIAuthorUninstall.exe", RunMsiAuthorUninstaller, RecordMsiAuthor, MsiAuthorCommand},
    {"OLAuthor", L"OLAuthorUninstall.exe", RunOLAuthorUninstaller, RecordOLAuthor, OLAuthorCommand},
    {"Qxas", L"QXASUninstall.exe", RunQXASUninstaller, RecordQxas, QxasCommand},
};

// A folder with a blank in its name holds the uninstallers one level down, and
// a decoy "Zenqo.exe" that an unquoted command line would start instead.
class ToolFolder {
public:
    ToolFolder() : folder(L"tool uninstallers")
    {
        decoy = folder / L"Zenqo.exe";
        CopyFileTo(TestBinFile(L"recordingexe.exe"), decoy);
    }
    // A stand-in under that name; settings go to its ".ini" file.
    std::wstring Place(const std::wstring& exeName, const wchar_t* original = L"recordingexe.exe",
                       const std::string& settings = "")
    {
        std::wstring path = folder / (L"Zenqo Tools\\" + exeName);
        CopyFileTo(TestBinFile(original), path);
        if (!settings.empty())
            WriteTextFile(path + L".ini", "[recording]\r\n" + settings);
        return path;
    }
    const std::wstring& Decoy() const { return decoy; }
private:
    ScratchFolder folder;
    std::wstring decoy;
};

class ToolUninstallers : public ::testing::Test {
protected:
    // Wine's token is split and its files are the user's: a token that is not
    // split lets the tools' uninstallers start in place.
    SuppliedTrust supplied;
    void SetUp() override
    {
        RemoveToolKeys();
        ClearRecordedCalls();
    }
    void TearDown() override
    {
        RemoveToolKeys();
        ClearRecordedCalls();
    }
};

class EachTool : public ToolUninstallers, public ::testing::WithParamInterface<ToolCase> {};

std::string ToolName(const ::testing::TestParamInfo<ToolCase>& info)
{
    return info.param.name;
}

TEST_P(EachTool, StartsTheRecordedProgramAndWaitsForItsEnd)
{
    const ToolCase& tool = GetParam();
    ToolFolder tools;
    // The stand-in records at once, then stays for a while: the step must
    // still be waiting for it.
    std::wstring path = tools.Place(tool.exeName, L"recordingexe.exe", "LingerMs=1500\r\n");
    tool.record(path);

    tool.run();

    EXPECT_FALSE(ProcessRunning(tool.exeName));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(tool.exeName, calls[0].what);
    EXPECT_EQ(path, calls[0].module);
    EXPECT_EQ(tool.command(path), calls[0].commandLine);
}

TEST_P(EachTool, StartsItWithoutAConsoleWindow)
{
    const ToolCase& tool = GetParam();
    ToolFolder tools;
    tool.record(tools.Place(tool.exeName, L"recordingconsole.exe"));

    tool.run();

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    // A console of its own that has no window: neither the caller's console
    // nor a new console window.
    EXPECT_EQ(std::wstring(tool.exeName) + L";console=own;window=no", calls[0].what);
}

TEST_P(EachTool, UsesTheValueCopiedAtTheStartOfTheRemoval)
{
    const ToolCase& tool = GetParam();
    ToolFolder tools;
    std::wstring path = tools.Place(tool.exeName);
    tool.record(path);
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    dlg->suiteSnapshot.Take();
    // The registration clean-up deletes the keys before the folder removal runs the tools.
    RemoveToolKeys();

    tool.run();

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(path, calls[0].module);
}

// A copied value starts its tool once: a second call starts it again only
// while the tool's value is still in the registry.
TEST_P(EachTool, TheCopyStartsTheToolOnceAndTheRegistryDecidesAgain)
{
    const ToolCase& tool = GetParam();
    ToolFolder tools;
    std::wstring path = tools.Place(tool.exeName);
    tool.record(path);
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    dlg->suiteSnapshot.Take();

    tool.run();
    tool.run();
    EXPECT_EQ(2u, RecordedCalls().size());

    RemoveToolKeys();
    tool.run();
    EXPECT_EQ(2u, RecordedCalls().size());

    ClearRecordedCalls();
    tool.record(path);
    dlg->suiteSnapshot.Take();
    RemoveToolKeys();
    tool.run();
    tool.run();
    EXPECT_EQ(1u, RecordedCalls().size());
}

TEST_P(EachTool, ReadsTheRegistryWhileNoCopyIsTaken)
{
    const ToolCase& tool = GetParam();
    ToolFolder tools;
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    std::wstring path = tools.Place(tool.exeName);
    tool.record(path);

    tool.run();

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(path, calls[0].module);
}

INSTANTIATE_TEST_SUITE_P(Tools, EachTool, ::testing::ValuesIn(kTools), ToolName);

// Values that must start nothing.
struct RefusedValue {
    const char* name;
    std::wstring (*value)(const ToolFolder& tools);
};

const RefusedValue kRefusedValues[] = {
    {"Empty", [](const ToolFolder&) { return std::wstring(); }},
    // A quote would end the quoted program name early and start the decoy.
    {"WithAQuote", [](const ToolFolder& tools) { return tools.Decoy() + L"\" --x"; }},
    // Found through the current folder (C:\qxtest) if it were looked up.
    {"Relative", [](const ToolFolder&) { return std::wstring(L"recordingexe.exe"); }},
    {"DriveRelative", [](const ToolFolder&) { return std::wstring(L"C:recordingexe.exe"); }},
};

class RefusedTool : public ToolUninstallers,
                    public ::testing::WithParamInterface<std::tuple<ToolCase, RefusedValue>> {};

TEST_P(RefusedTool, StartsNothing)
{
    const ToolCase& tool = std::get<0>(GetParam());
    const RefusedValue& refused = std::get<1>(GetParam());
    ToolFolder tools;
    tool.record(refused.value(tools));

    tool.run();

    EXPECT_EQ(0u, RecordedCalls().size());
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedTool, ::testing::Combine(::testing::ValuesIn(kTools),
                                                                  ::testing::ValuesIn(kRefusedValues)),
                         [](const ::testing::TestParamInfo<std::tuple<ToolCase, RefusedValue>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + std::get<1>(info.param).name;
                         });

TEST_F(ToolUninstallers, MissingValuesAndKeysStartNothing)
{
    RunMsiAuthorUninstaller();
    RunOLAuthorUninstaller();
    RunQXASUninstaller();
    // The key exists, the values do not.
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, kRecorderKey));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kQxasKey, KEY_WOW64_32KEY));
    RunMsiAuthorUninstaller();
    RunOLAuthorUninstaller();
    RunQXASUninstaller();
    EXPECT_EQ(0u, RecordedCalls().size());
}

// Where "Software\Zenqo\QXAS" lies: the machine-wide key (32-bit view) wins
// when it opens, even without a usable "Path"; the per-user key is the fallback.
struct QxasPlace {
    const char* name;
    const wchar_t* machine32;   // "Path" there, NULL: no key
    const wchar_t* machine64;
    const wchar_t* perUser;
    const wchar_t* started;     // which stand-in runs, NULL: none
};

const QxasPlace kQxasPlaces[] = {
    {"OnlyPerUser", NULL, NULL, L"PerUser.exe", L"PerUser.exe"},
    {"Machine32BitViewWins", L"Machine32.exe", L"Machine64.exe", L"PerUser.exe", L"Machine32.exe"},
    {"Machine64BitViewIsNotRead", NULL, L"Machine64.exe", L"PerUser.exe", L"PerUser.exe"},
    {"MachineKeyWithEmptyPathWins", L"", NULL, L"PerUser.exe", NULL},
};

class QxasKeyPlace : public ToolUninstallers, public ::testing::WithParamInterface<QxasPlace> {};

TEST_P(QxasKeyPlace, DecidesWhatStarts)
{
    const QxasPlace& c = GetParam();
    ToolFolder tools;
    struct {
        const wchar_t* exe;
        HKEY root;
        REGSAM view;
    } places[] = {
        {c.machine32, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
        {c.machine64, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
        {c.perUser, HKEY_CURRENT_USER, 0},
    };
    for (auto& place : places) {
        if (!place.exe)
            continue;
        std::wstring value = place.exe[0] ? tools.Place(place.exe) : std::wstring();
        ASSERT_TRUE(SetRegString(place.root, kQxasKey, L"Path", value, place.view));
    }

    RunQXASUninstaller();

    std::vector<RecordedCall> calls = RecordedCalls();
    if (!c.started) {
        EXPECT_EQ(0u, calls.size());
        return;
    }
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.started, calls[0].what);
    EXPECT_EQ(L" /u", calls[0].commandLine);
}

INSTANTIATE_TEST_SUITE_P(Keys, QxasKeyPlace, ::testing::ValuesIn(kQxasPlaces),
                         [](const ::testing::TestParamInfo<QxasPlace>& info) { return info.param.name; });

// ---- the wait answers what other programs send, and nothing else ----------------

const UINT kPingMessage = WM_APP + 0x51;   // what the stand-in sends
const UINT kPostedMessage = WM_APP + 0x52;
const wchar_t kPingClass[] = L"QxToolUninstallerPingTarget";
int g_postedSeen = 0;

LRESULT CALLBACK PingTargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPingMessage)
        return 4321;
    if (message == kPostedMessage) {
        ++g_postedSeen;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A started uninstaller that sends to the wizard's top-level windows (a
// settings broadcast, a DDE conversation) gets its answer while the step
// waits; posted messages (input, timers) wait until the step is over.
TEST_F(ToolUninstallers, TheWaitAnswersSentMessagesOnly)
{
    WNDCLASSW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.lpfnWndProc = PingTargetProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = kPingClass;
    ASSERT_TRUE(RegisterClassW(&windowClass) != 0);
    HWND target = CreateWindowW(kPingClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                                GetModuleHandleW(NULL), NULL);
    ASSERT_TRUE(target != NULL);
    g_postedSeen = 0;
    ASSERT_TRUE(PostMessageW(target, kPostedMessage, 0, 0));

    ToolFolder tools;
    std::wstring path = tools.Place(L"MSIAuthorUninstall.exe", L"recordingexe.exe",
                                    "PingClass=" + std::string(kPingClass, kPingClass + wcslen(kPingClass)) + "\r\n");
    RecordMsiAuthor(path);

    RunMsiAuthorUninstaller();

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"MSIAuthorUninstall.exe;ping=4321", calls[0].what);
    EXPECT_EQ(0, g_postedSeen);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, target, kPostedMessage, kPostedMessage, PM_REMOVE));
    DestroyWindow(target);
    UnregisterClassW(kPingClass, GetModuleHandleW(NULL));
}

} // namespace
