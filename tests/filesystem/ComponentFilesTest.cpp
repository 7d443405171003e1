// The suite's known component files in a folder, and the browser plug-in's
// unregistration, deletion and re-registration, on the prefix's real files
// with a recording stand-in for the plug-in.
#include <gtest/gtest.h>
#include <memory>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include "filesystem/ComponentFiles.h"
#include "suitedata/ComponentNames.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

// The plug-in's stand-in runs in place only under a token that is not split
// (SuppliedTrust): Wine's token is split, and its files are the user's.

namespace {

// Whether the plug-in DLL is absent, deletable, or held loaded so that deleting it fails.
enum PluginFixture {
    NoPlugin,
    FreePlugin,
    LockedPlugin,
};

// One folder situation and its outcome. The two call flags build the expected call list:
// unregistered adds one DllUnregisterServer and registeredAgain adds two DllRegisterServer calls,
// so the locked cache row expects three.
struct PluginCase {
    const char* name;
    const wchar_t* folder;      // below the scratch folder
    PluginFixture plugin;
    BOOL removedBefore;         // pluginDllRemoved before the call
    bool unregistered;
    bool registeredAgain;       // in process and through the registration tool
    bool pluginStays;
    bool infStays;
    BOOL removedAfter;
};

// A folder ending in "Downloaded Program Files" or "download" counts as the cache, but
// "download\319" does not: its DLL goes without any call. The two rows for that folder start the
// flag at TRUE and at FALSE to show that it is left alone. The information file stays exactly when
// the DLL stays.
const PluginCase kPluginCases[] = {
    {"FreeInTheDownloadCacheGoesAndIsRecorded", L"Downloaded Program Files", FreePlugin, FALSE,
     true, false, false, false, TRUE},
    {"LockedInTheDownloadCacheIsRegisteredAgain", L"Downloaded Program Files", LockedPlugin, TRUE,
     true, true, true, true, FALSE},
    {"LowerCaseDownloadFolderIsACacheToo", L"Browser\\download", FreePlugin, FALSE,
     true, false, false, false, TRUE},
    {"AgentDownloadFolderDeletesWithoutUnregistering", L"Browser\\download\\319", FreePlugin, TRUE,
     false, false, false, false, TRUE},
    {"AgentDownloadFolderLeavesTheFlagUnsetAsItWas", L"Browser\\download\\319", FreePlugin, FALSE,
     false, false, false, false, FALSE},
    {"LockedOutsideTheCacheOnlyClearsTheFlag", L"Zenqo\\Plugins", LockedPlugin, TRUE,
     false, false, true, true, FALSE},
    {"MissingPluginStillTakesItsInformationFile", L"Downloaded Program Files", NoPlugin, TRUE,
     false, false, false, false, TRUE},
};

class PluginTable : public ::testing::TestWithParam<PluginCase> {
protected:
    PrefixStateGuard state;
    SuppliedTrust supplied;
};

TEST_P(PluginTable, UnregistersDeletesOrRegistersAgain)
{
    const PluginCase& c = GetParam();
    ScratchFolder scratch(L"plugin");
    std::wstring folder = scratch / c.folder;
    std::wstring plugin = folder + L"\\" + g_pluginDllFile;
    std::wstring inf = folder + L"\\" + g_pluginInfFile;
    MakeTree(folder, {g_pluginInfFile});
    if (c.plugin != NoPlugin)
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), plugin));
    // Declared outside the block so the hold lasts through the checks, and after scratch so it is
    // released before the scratch folder is destroyed.
    std::unique_ptr<HeldLibrary> lock;
    if (c.plugin == LockedPlugin) {
        lock.reset(new HeldLibrary(plugin));
        ASSERT_TRUE(lock->IsHeld());
        // Proves the hold works; otherwise the locked rows would test the free case.
        ASSERT_FALSE(DeleteFileW(plugin.c_str()));
    }

    CUnInstallDlg dlg;
    dlg.pluginDllRemoved = c.removedBefore;
    RemoveComponentFiles(&dlg, folder.c_str());

    EXPECT_EQ(c.removedAfter, dlg.pluginDllRemoved);
    EXPECT_EQ(c.pluginStays, FileExists(plugin));
    EXPECT_EQ(c.infStays, FileExists(inf));
    // A locked plug-in waits for the next start like every locked file.
    EXPECT_EQ(c.plugin == LockedPlugin, ContainsText(Queued(dlg), plugin));

    std::vector<std::wstring> expected;
    if (c.unregistered)
        expected.push_back(L"DllUnregisterServer");
    if (c.registeredAgain) {
        expected.push_back(L"DllRegisterServer");
        expected.push_back(L"DllRegisterServer");
    }
    std::vector<RecordedCall> calls = RecordedCalls();
    // A wrong count stops the test here, because the loop and the fixed indexes 1 and 2 below rely
    // on it. Those indexes also need unregistered to be set wherever registeredAgain is.
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(expected[i], calls[i].what) << "call " << i;
        EXPECT_TRUE(SameText(ShortPath(plugin), ShortPath(calls[i].module))) << calls[i].module;
    }
    if (c.registeredAgain) {
        // First in this process, then in the system's registration tool.
        EXPECT_EQ(std::wstring(GetCommandLineW()), calls[1].commandLine);
        // The searched text runs from the closing quote of the tool's path over the silent switch
        // to the opening quote of the DLL argument.
        EXPECT_NE(std::wstring::npos, ToUpperAscii(calls[2].commandLine).find(L"REGSVR32.EXE\" /S \""))
            << calls[2].commandLine;
    }
}

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PluginTable, ::testing::ValuesIn(kPluginCases),
                         [](const ::testing::TestParamInfo<PluginCase>& info) { return info.param.name; });

// Every known name goes, the boot DLL after its unregistration, a copy of the
// uninstaller that is not the running program too; other files stay.
TEST(RemoveComponentFiles, DeletesTheKnownNamesAndNothingElse)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"components");
    std::wstring folder = scratch / L"Zenqo\\Halvex";
    std::vector<std::wstring> known(g_pluginCompanionFiles, g_pluginCompanionFiles + g_pluginCompanionFileCount);
    known.insert(known.end(), g_commonComponentFiles, g_commonComponentFiles + g_commonComponentFileCount);
    std::vector<std::wstring> others = {L"setup.log", L"msvcr71.dll", L"qxcliun.exe.bak", L"Notes\\"};
    MakeTree(folder, known);
    MakeTree(folder, others);
    std::wstring boot = folder + L"\\" + g_bootDllFile;
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), boot));

    CUnInstallDlg dlg;
    RemoveComponentFiles(&dlg, folder.c_str());

    for (const std::wstring& name : known)
        EXPECT_FALSE(PathExists(folder + L"\\" + name)) << std::string(name.begin(), name.end());
    for (const std::wstring& name : others)
        EXPECT_TRUE(PathExists(folder + L"\\" + name)) << std::string(name.begin(), name.end());
    EXPECT_FALSE(PathExists(boot));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"DllUnregisterServer", calls[0].what);
    EXPECT_TRUE(SameText(ShortPath(boot), ShortPath(calls[0].module))) << calls[0].module;
    EXPECT_TRUE(Queued(dlg).empty());
    EXPECT_FALSE(dlg.pluginDllRemoved);
}

TEST(RemoveComponentFiles, LeavesTheRunningUninstallerInPlace)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"ownfile");
    std::wstring own = scratch / L"qxcliun.exe";
    MakeTree(scratch.Path(), {L"qxcliun.exe", L"qxmeeting.exe"});

    CUnInstallDlg dlg;
    // The constructor stored the test program's path; overwriting it makes the scratch file pass
    // for the running uninstaller.
    lstrcpynW(dlg.ownModulePath, own.c_str(), kPathChars);
    RemoveComponentFiles(&dlg, scratch.Path().c_str());

    EXPECT_TRUE(FileExists(own));
    // The neighbour's removal shows that the uninstaller survived by exception, not because the
    // call did nothing.
    EXPECT_FALSE(FileExists(scratch / L"qxmeeting.exe"));
    // Queuing the uninstaller would only postpone its deletion to the next start.
    EXPECT_TRUE(Queued(dlg).empty());
}

// The registration tool gets the DLL's path quoted, as one argument, and
// registers that DLL.
TEST(RegisterComServer, RegistersInProcessThenThroughTheToolWithTheDllQuoted)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"register");
    std::wstring dll = scratch / L"Plug In Cache\\ieqxgpc.dll";
    MakeFolders(scratch / L"Plug In Cache");
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), dll));

    RegisterComServer(dll.c_str());

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(2u, calls.size());
    for (const RecordedCall& call : calls) {
        EXPECT_EQ(L"DllRegisterServer", call.what);
        EXPECT_TRUE(SameText(ShortPath(dll), ShortPath(call.module))) << call.module;
    }
    EXPECT_NE(std::wstring::npos, ToUpperAscii(calls[1].commandLine).find(ToUpperAscii(L"\"" + ShortPath(dll) + L"\"")))
        << calls[1].commandLine;
    EXPECT_TRUE(DeleteFileW(dll.c_str()));  // nothing holds it any more
}

TEST(RegisterComServer, FileThatDoesNotLoadStartsNothing)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"registertext");
    std::wstring notADll = scratch / L"ieqxgpc.dll";
    MakeTree(scratch.Path(), {L"ieqxgpc.dll"});

    RegisterComServer(notADll.c_str());
    RegisterComServer(L"");
    RegisterComServer(NULL);

    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_TRUE(DeleteFileW(notADll.c_str()));
}

// ---- the folder swapped for a link while the pass runs ------------------------------
//
// The pass tests its folder once and then deletes some fifty names in it. A
// user who may change the folder swaps it for a link to another program's
// folder, back and forth, while the pass runs: a host program does it here
// (Windows code cannot make links under Wine), as fast as it can, while the
// test asks. Another program's files of the same names survive every try.

const char kSwapper[] =
    "import os, sys, time\n"
    "folder, victim, control, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])\n"
    "aside = folder + '.aside'\n"
    "go, idle, stop = [os.path.join(control, n) for n in ('go', 'idle', 'stop')]\n"
    "deadline = time.time() + limit\n"
    "swaps = 0\n"
    "while time.time() < deadline and not os.path.exists(stop):\n"
    "    if os.path.exists(go):\n"
    "        if os.path.exists(idle):\n"
    "            os.unlink(idle)\n"
    "        os.rename(folder, aside)\n"
    "        time.sleep(0.0003)\n"
    "        os.symlink(victim, folder)\n"
    "        time.sleep(0.0003)\n"
    "        os.unlink(folder)\n"
    "        os.rename(aside, folder)\n"
    "        swaps += 1\n"
    "        time.sleep(0.0003)\n"
    "    elif not os.path.exists(idle):\n"
    "        open(idle, 'w').close()\n"
    "    else:\n"
    "        time.sleep(0.0005)\n"
    "open(os.path.join(control, 'swaps'), 'w').write(str(swaps))\n";

// The host program that swaps the folder while "go" exists. It takes "idle"
// away when it starts swapping and lays it again once the folder is back in
// place and "go" is gone.
class FolderSwapper {
public:
    FolderSwapper(const ScratchFolder& scratch, const std::wstring& folder, const std::wstring& victim)
        : control(scratch / L"control"), started(false)
    {
        MakeFolders(control);
        std::wstring script = scratch / L"swapper.py";
        WriteTextFile(script, kSwapper);
        started = StartHostProgram(L"/usr/bin/python3", {HostPath(script), HostPath(folder), HostPath(victim),
                                                         HostPath(control), "90"})
                  && WaitUntil([this]() { return FileExists(control + L"\\idle"); }, 20000);
    }
    ~FolderSwapper() { Stop(); }
    bool IsStarted() const { return started; }
    // Starts swapping and waits until the swapper has begun.
    bool Go()
    {
        WriteTextFile(control + L"\\go", "");
        return WaitUntil([this]() { return !FileExists(control + L"\\idle"); }, 10000);
    }
    // Stops swapping and waits until the folder is back.
    bool Pause()
    {
        DeleteFileW((control + L"\\go").c_str());
        return WaitUntil([this]() { return FileExists(control + L"\\idle"); }, 10000);
    }
    // Ends the host program; how many times it swapped the folder.
    int Stop()
    {
        WriteTextFile(control + L"\\stop", "");
        WaitUntil([this]() { return FileExists(control + L"\\swaps"); }, 10000);
        return atoi(ReadTextFile(control + L"\\swaps").c_str());
    }

private:
    std::wstring control;
    bool started;
};

TEST(RemoveComponentFiles, AFolderSwappedForALinkDuringThePassLeadsNowhere)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"swaprace");
    std::wstring folder = scratch / L"Zenqo\\Plugins";
    std::wstring victim = scratch / L"Other Program";
    // Names of the common list that nothing loads.
    std::vector<std::wstring> names;
    for (int i = 0; i < g_commonComponentFileCount && names.size() < 12; ++i) {
        std::wstring name = ToUpperAscii(g_commonComponentFiles[i]);
        if (name.find(L".DLL") == std::wstring::npos && name.find(L".EXE") == std::wstring::npos)
            names.push_back(g_commonComponentFiles[i]);
    }
    ASSERT_FALSE(names.empty());
    MakeTree(victim, names);
    MakeFolders(folder);
    FolderSwapper swapper(scratch, folder, victim);
    ASSERT_TRUE(swapper.IsStarted()) << "the host's python3 did not start";

    const int kTries = 300;
    int triesThatLost = 0;
    std::string firstLoss;  // what the pass logged in the first try that lost a file
    for (int attempt = 0; attempt < kTries; ++attempt) {
        MakeTree(folder, names);
        CUnInstallDlg dlg;
        ASSERT_TRUE(swapper.Go());
        std::string log = qxtest::RemovalLogDuring([&]() { RemoveComponentFiles(&dlg, folder.c_str()); });
        ASSERT_TRUE(swapper.Pause());
        bool lost = false;
        for (const std::wstring& name : names) {
            if (!FileExists(victim + L"\\" + name)) {
                lost = true;
                WriteTextFile(victim + L"\\" + name, "content\r\n");
            }
        }
        if (lost && firstLoss.empty())
            firstLoss = log;
        triesThatLost += lost;
    }
    EXPECT_EQ(0, triesThatLost) << "another program's files deleted in " << triesThatLost << " of " << kTries
                                << " tries; the first such pass logged:\n" << firstLoss;
    EXPECT_GT(swapper.Stop(), kTries) << "the folder was hardly swapped";
}

} // namespace
