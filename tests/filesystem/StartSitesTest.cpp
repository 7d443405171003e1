// Every place the program loads or starts something goes through the one
// trust check: each site as a row of one table, run under each condition the
// check tells apart (Wine's own split token, and with a token that is not
// split: a protected chain of folders, a folder that others may change, a
// file that others may change). And the attacks themselves: a library planted
// beside a component, a program in the user's Temp folder named by HKCU.
#include <gtest/gtest.h>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include <memory>
#include "filesystem/ComRegistration.h"
#include "filesystem/ComponentFiles.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
#include "filesystem/PrivateFolder.h"
#include "registry/ToolUninstallers.h"
#include "remoteaccess/AgentComponents.h"
#include "remoteaccess/AgentServiceControl.h"
#include "shell/ProgramState.h"
#include "util/TraceLibrary.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

const wchar_t kRecorderKey[] = L"software\\zenqo\\RecorderPlayback";
const wchar_t kQxasKey[] = L"Software\\Zenqo\\QXAS";

enum Condition {
    WinesOwnToken,          // nothing supplied: the running user of a split token owns every file
    ProtectedChain,         // a token that is not split: Wine's descriptors then protect everything
    FolderOthersMayChange,  // ... and Authenticated Users may change the file's folder
    FileOthersMayChange,    // ... and the file itself
};

const char* const kConditionNames[] = {"WinesOwnToken", "ProtectedChain", "FolderOthersMayChange",
                                       "FileOthersMayChange"};

// What one site leaves of a file that it did not run.
enum Afterwards {
    Stays,            // the caller deletes it later, or it is not the suite's
    GoesWhenRefused,  // the site deletes what it refuses
    AlwaysGoes,       // the site deletes it in any case (the deletion door)
};

struct SiteRun {
    std::wstring folder;
    std::wstring path;
    CUnInstallDlg* dlg;
};

struct Site {
    const char* name;
    const wchar_t* file;      // in the site's folder; NULL: the site names its own file
    const wchar_t* standIn;   // copied from C:\qxtest as file
    void (*run)(SiteRun& site);
    bool systemProgram;       // held, not judged
    bool copyAllowed;         // else refused where it would need a copy
    Afterwards afterwards;
    const wchar_t* record;    // what its stand-in records when it runs; NULL: see the site's check
};

// A record of the trace library's module, as the stand-ins record themselves.
void RecordTraceModule(const wchar_t* module)
{
    wchar_t name[16];
    swprintf(name, 16, L"%04u", static_cast<unsigned>(RecordedCalls().size() + 1));
    SetRegString(HKEY_LOCAL_MACHINE, L"Software\\QxTest\\Calls", name,
                 std::wstring(L"QXTRAC32.DLL|") + module + L"|" + CurrentDirectory() + L"|");
}

// TRUE when the removal log holds line, ignoring ASCII case (the walks pass
// paths on upper-cased).
bool LogHolds(const std::string& log, const std::string& line)
{
    std::string upperLog = log, upperLine = line;
    for (char& c : upperLog)
        c = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    for (char& c : upperLine)
        c = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    return upperLog.find(upperLine) != std::string::npos;
}

// TRUE for a path in a private folder of the program ("X:\qxcliun-private.<...>\...").
bool InAPrivateFolder(const std::wstring& path)
{
    return ToUpperAscii(path).find(L":\\QXCLIUN-PRIVATE.") == 1;
}

void UnregisterAgentFolder(SiteRun& site, BOOL unattended)
{
    g_bUnattended = unattended;
    UnregisterAgentComponents(site.folder.c_str(), site.dlg);
}

void RecordTool(const wchar_t* name, const std::wstring& path, HKEY root = HKEY_CURRENT_USER,
                const wchar_t* key = kRecorderKey)
{
    ASSERT_TRUE(SetRegString(root, key, name, path));
}

const Site kSites[] = {
    {"ComServerUnregistration", L"QXDOCVIEW.DLL", L"recordingdll.dll",
     [](SiteRun& s) { UnregisterComServer(s.path.c_str()); }, false, true, Stays, L"DllUnregisterServer"},
    {"WLUnRegister", L"QXASWL.DLL", L"recordingdll.dll",
     [](SiteRun& s) { UnregisterInstalledFile(s.dlg, s.path.c_str()); }, false, true, Stays, L"WLUnRegister"},
    {"FolderWalkUnregistration", L"QXMEETCTL.DLL", L"recordingdll.dll",
     [](SiteRun& s) { UnregisterFolderTree(s.dlg, s.folder.c_str(), RemoveWhole); }, false, true, Stays,
     L"DllUnregisterServer"},
    {"DeletionDoorUnregistration", L"QXSVCOBJ.DLL", L"recordingdll.dll",
     [](SiteRun& s) { DeleteInstalledFile(s.dlg, s.path.c_str()); }, false, true, AlwaysGoes,
     L"DllUnregisterServer"},
    // In process, then through regsvr32: two records.
    {"PluginRegistrationAndRegsvr32", L"ieqxgpc.dll", L"recordingdll.dll",
     [](SiteRun& s) { RegisterComServer(s.path.c_str()); }, false, false, Stays, L"DllRegisterServer"},
    {"AgentPanel", L"RaPanel.exe", L"recordingexe.exe", [](SiteRun& s) { UnregisterAgentFolder(s, FALSE); }, false,
     true, GoesWhenRefused, L"RaPanel.exe"},
    // Unattended runs only.
    {"PrintSpoolerHelper", L"ZnqPrintSpooler.exe", L"recordingexe.exe",
     [](SiteRun& s) { UnregisterAgentFolder(s, TRUE); }, false, true, GoesWhenRefused, L"ZnqPrintSpooler.exe"},
    {"AgentComponentDll", L"raFBDoer.dll", L"recordingdll.dll", [](SiteRun& s) { UnregisterAgentFolder(s, TRUE); },
     false, true, GoesWhenRefused, L"DllUnregisterServer"},
    {"MsiAuthorUninstaller", L"MSIAuthorUninstall.exe", L"recordingexe.exe",
     [](SiteRun& s) {
         RecordTool(L"MSIAuthor", s.path);
         RunMsiAuthorUninstaller();
     },
     false, true, Stays, L"MSIAuthorUninstall.exe"},
    {"OLAuthorUninstaller", L"OLAuthorUninstall.exe", L"recordingexe.exe",
     [](SiteRun& s) {
         RecordTool(L"OLAuthor", s.path);
         RunOLAuthorUninstaller();
     },
     false, true, Stays, L"OLAuthorUninstall.exe"},
    {"QxasUninstallerNamedPerUser", L"QXASUninstall.exe", L"recordingexe.exe",
     [](SiteRun& s) {
         RecordTool(L"Path", s.path, HKEY_CURRENT_USER, kQxasKey);
         RunQXASUninstaller();
     },
     false, true, Stays, L"QXASUninstall.exe"},
    {"NetStop", NULL, NULL, [](SiteRun&) { StartNetStop(L"QxNoSuchService"); }, true, false, Stays, NULL},
    {"TraceLibrary", NULL, NULL,
     [](SiteRun& s) {
         if (LoadTraceLibrary()) {
             wchar_t module[MAX_PATH] = L"";
             GetModuleFileNameW(GetModuleHandleW(L"QXTRAC32.DLL"), module, MAX_PATH);
             RecordTraceModule(module);
         }
         UnloadTraceLibrary();
     },
     false, true, Stays, L"QXTRAC32.DLL"},
};

std::wstring SitePath(const Site& site, const std::wstring& folder)
{
    if (site.file)
        return folder + L"\\" + site.file;
    if (site.systemProgram)
        return SystemFolder() + L"\\net.exe";
    return TestBinFile(L"QXTRAC32.DLL");  // the trace library beside the test program
}

class StartSites : public ::testing::TestWithParam<std::tuple<Site, Condition>> {
protected:
    StartSites() : scratch(L"startsites"), wasUnattended(g_bUnattended) {}
    void SetUp() override { RemoveToolKeys(); }
    void TearDown() override
    {
        RemoveToolKeys();
        ReleasePrivateFolders(NULL, NULL);
        g_bUnattended = wasUnattended;
    }
    static void RemoveToolKeys()
    {
        DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\Zenqo");
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kQxasKey, KEY_WOW64_32KEY);
    }

    PrefixStateGuard state;
    ScratchFolder scratch;
    BOOL wasUnattended;
};

TEST_P(StartSites, GoThroughTheTrustCheck)
{
    const Site& site = std::get<0>(GetParam());
    Condition condition = std::get<1>(GetParam());
    SiteRun run;
    run.folder = scratch / L"ZENQO\\Site";
    MakeFolders(run.folder);
    run.path = SitePath(site, run.folder);
    if (site.standIn)
        ASSERT_TRUE(CopyFileTo(TestBinFile(site.standIn), run.path));
    ASSERT_TRUE(FileExists(run.path));
    std::unique_ptr<SuppliedTrust> supplied;
    if (condition != WinesOwnToken)
        supplied.reset(new SuppliedTrust(SuppliedTrust::TokenNotSplit));
    std::wstring pathFolder = run.path.substr(0, run.path.find_last_of(L'\\'));
    if (condition == FolderOthersMayChange)
        supplied->OthersMayChange(pathFolder);
    if (condition == FileOthersMayChange)
        supplied->OthersMayChange(run.path);
    std::unique_ptr<CUnInstallDlg> dlg(new CUnInstallDlg);
    run.dlg = dlg.get();
    wchar_t privateFolder[MAX_PATH] = L"";

    std::string log = RemovalLogDuring([&]() {
        site.run(run);
        GetPrivateFolderFor(run.path.c_str(), privateFolder, MAX_PATH);
    });

    // What the check decides for this site under this condition.
    const char* rule = NULL;
    bool fromCopy = false;
    if (!site.systemProgram) {
        if (condition == WinesOwnToken)
            rule = "owner not trusted";
        else if (condition == FileOthersMayChange)
            rule = "others may change the file";
        else if (condition == FolderOthersMayChange && !site.copyAllowed)
            rule = "others may change its folder";
        fromCopy = condition == FolderOthersMayChange && site.copyAllowed;
    }
    std::string refusal = "\trefused\tfile\t" + ToUtf8(run.path) + "\t" + (rule ? rule : "") + "\r\n";
    EXPECT_EQ(rule != NULL, LogHolds(log, refusal)) << log;
    EXPECT_EQ(rule == NULL, log.find("\tran\t") != std::string::npos) << log;
    EXPECT_EQ(fromCopy, log.find("from a copy") != std::string::npos) << log;
    if (site.systemProgram)
        EXPECT_TRUE(LogHolds(log, "\tran\tprogram\t\"" + ToUtf8(run.path) + "\" stop QxNoSuchService")) << log;

    if (site.record) {
        std::vector<RecordedCall> calls = RecordedCalls();
        size_t expected = rule ? 0 : site.copyAllowed ? 1 : 2;
        ASSERT_EQ(expected, calls.size());
        for (const RecordedCall& call : calls) {
            EXPECT_TRUE(SameText(site.record, call.what)) << call.what;
            if (fromCopy) {
                EXPECT_TRUE(InAPrivateFolder(call.module)) << call.module;
                EXPECT_FALSE(PathExists(call.module)) << "the copy is gone";
            } else {
                EXPECT_TRUE(SameText(ShortPath(run.path), ShortPath(call.module))) << call.module;
            }
        }
    }
    bool goes = site.afterwards == AlwaysGoes || (site.afterwards == GoesWhenRefused && rule);
    EXPECT_EQ(!goes, FileExists(run.path));
    if (condition == FolderOthersMayChange && privateFolder[0]) {
        ReleasePrivateFolders(NULL, NULL);
        EXPECT_FALSE(PathExists(privateFolder)) << "nothing of the copies stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, StartSites,
                         ::testing::Combine(::testing::ValuesIn(kSites),
                                            ::testing::Values(WinesOwnToken, ProtectedChain, FolderOthersMayChange,
                                                              FileOthersMayChange)),
                         [](const ::testing::TestParamInfo<std::tuple<Site, Condition>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + kConditionNames[std::get<1>(info.param)];
                         });

// ---- a library planted beside a component ----------------------------------------
//
// The suite's components import "qxdep.dll" by name. Beside a component in a
// folder that others may change, one that a user put there would run inside
// the elevated program if the component were loaded in place: it is loaded
// from its copy, whose folder holds nothing else, so the planted library is
// never found. A component that needs it then does not load at all, and goes
// as before.

struct PlantCase {
    const char* name;
    const wchar_t* component;   // the component's stand-in
    const wchar_t* file;        // its name in the agent folder
    Condition condition;
    bool unregistered;          // its export ran
    bool fromCopy;
    bool neighbourLoaded;       // the qxdep.dll beside it ran (a neighbour in a protected folder only)
};

const PlantCase kPlantCases[] = {
    {"ImportingComponentInAFolderOthersMayChange", L"recordingdepdll.dll", L"QXDOCVIEW.DLL", FolderOthersMayChange,
     false, false, false},
    {"ComponentWithoutTheImport", L"recordingdll.dll", L"QXDOCVIEW.DLL", FolderOthersMayChange, true, true, false},
    {"ImportingComponentInAProtectedChain", L"recordingdepdll.dll", L"QXDOCVIEW.DLL", ProtectedChain, true, false,
     true},
    {"ImportingComponentOnWinesOwnToken", L"recordingdepdll.dll", L"QXDOCVIEW.DLL", WinesOwnToken, false, false,
     false},
    {"ImportingPanelInAFolderOthersMayChange", L"recordingdepexe.exe", L"RaPanel.exe", FolderOthersMayChange, false,
     false, false},
    {"PanelWithoutTheImport", L"recordingexe.exe", L"RaPanel.exe", FolderOthersMayChange, true, true, false},
};

class PlantedBesideAComponent : public ::testing::TestWithParam<PlantCase> {
protected:
    PlantedBesideAComponent() : scratch(L"planted"), wasUnattended(g_bUnattended) {}
    void TearDown() override
    {
        ReleasePrivateFolders(NULL, NULL);
        g_bUnattended = wasUnattended;
    }
    PrefixStateGuard state;
    ScratchFolder scratch;
    BOOL wasUnattended;
};

TEST_P(PlantedBesideAComponent, NeverRuns)
{
    const PlantCase& c = GetParam();
    std::wstring folder = scratch / L"ZENQO\\319";
    std::wstring component = folder + L"\\" + c.file;
    ASSERT_TRUE(CopyFileTo(TestBinFile(c.component), component));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxdep.dll"), folder + L"\\qxdep.dll"));
    std::unique_ptr<SuppliedTrust> supplied;
    if (c.condition != WinesOwnToken)
        supplied.reset(new SuppliedTrust(SuppliedTrust::TokenNotSplit));
    if (c.condition == FolderOthersMayChange)
        supplied->OthersMayChange(folder);
    CUnInstallDlg dlg;
    g_bUnattended = FALSE;

    // The agent folder's unregistration, then the deletion of the component
    // (which unregisters the suite's COM servers first).
    UnregisterAgentComponents(folder.c_str(), &dlg);
    DeleteInstalledFile(&dlg, component.c_str());

    bool neighbourRan = false, exportRan = false;
    for (const RecordedCall& call : RecordedCalls()) {
        if (call.what == L"qxdep.dll loaded") {
            neighbourRan = true;
            EXPECT_TRUE(SameText(folder + L"\\qxdep.dll", call.module)) << call.module;
        } else {
            exportRan = true;
            EXPECT_EQ(c.fromCopy, IsInPrivateFolder(call.module.c_str())) << call.module;
        }
    }
    EXPECT_EQ(c.neighbourLoaded, neighbourRan);
    EXPECT_EQ(c.unregistered, exportRan);
    EXPECT_FALSE(FileExists(component)) << "the component goes as before";
    // Wine keeps the image of a library whose load failed mapped while the
    // process lives (DeleteFileW then fails with 5), where Windows lets it go:
    // such a copy waits for the restart, its folder after it. Nothing else waits.
    for (const std::wstring& queued : Queued(dlg))
        EXPECT_TRUE(InAPrivateFolder(queued)) << ToUtf8(queued);
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedBesideAComponent, ::testing::ValuesIn(kPlantCases),
                         [](const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; });

// ---- a program in the user's Temp folder, named by HKCU ----------------------------

class TempFolderProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = L"";
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        folder = std::wstring(temp) + L"QxPlanted";
        program = folder + L"\\setup.exe";
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), program));
        ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"MSIAuthor", program));
    }
    void TearDown() override
    {
        DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\Zenqo");
        ReleasePrivateFolders(NULL, NULL);
        RemoveTree(folder);
    }
    PrefixStateGuard state;
    std::wstring folder;
    std::wstring program;
};

// The user owns what is in the Temp folder, and the elevated program's token is
// split (as Wine's is): it is never started, nor deleted, and the log says why.
TEST_F(TempFolderProgram, TheUsersOwnIsNeverStarted)
{
    CUnInstallDlg dlg;
    std::string log = RemovalLogDuring([]() { RunMsiAuthorUninstaller(); });

    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_TRUE(FileExists(program));
    EXPECT_NE(std::string::npos, log.find("\trefused\tfile\t" + ToUtf8(program) + "\towner not trusted\r\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("\tran\t")) << log;
    EXPECT_TRUE(Queued(dlg).empty());
}

// Trusted by its owner but in a folder that others may change, it starts only
// from the program's own copy.
TEST_F(TempFolderProgram, InAFolderOthersMayChangeItStartsFromACopy)
{
    SuppliedTrust supplied;
    supplied.OthersMayChange(folder);

    RunMsiAuthorUninstaller();

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_FALSE(SameText(program, calls[0].module));
    EXPECT_FALSE(PathExists(calls[0].module)) << "the copy is gone";
    EXPECT_EQ(L"\"" + calls[0].module + L"\" /msi", calls[0].commandLine);
    EXPECT_TRUE(FileExists(program));
}

} // namespace
