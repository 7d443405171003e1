// Rig part "shortcuts": the suite's shortcuts as real shell links on both
// desktops and in both Programs menus, loose and in folders, named after every
// rule of the uninstaller's shortcut table; the agent's shortcuts; the SMT
// component's shortcut and its list of extra shortcut files; the recorder
// player's files and the authoring tools' uninstallers.
//
// After a full run every shortcut of the suite is gone. Canaries: a "Help"
// folder outside the brand folders, a "Connect" folder inside the menu's Zenqo
// folder, another vendor's folder in every desktop and menu, the file named by
// "Short-Cut3" (the list ends at the missing "Short-Cut2"). The menu's Zenqo
// folder itself stays (it is emptied, "Connect" kept).
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"shortcuts";
const wchar_t kRecorderKey[] = L"software\\zenqo\\RecorderPlayback";


const int kRoots[] = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS};

struct ShortcutEntry {
    const wchar_t* path;        // below the desktop or menu
    bool menusOnly;
    bool canary;
};

const ShortcutEntry kShortcuts[] = {
    // Loose shortcuts, one per rule without a folder.
    {L"Remote Access Console.lnk", false, false},
    {L"Zenqo Player.lnk", false, false},
    {L"Zenqo Recorder.lnk", false, false},
    {L"Zenqo Recording Editor.lnk", false, false},
    {L"Network Recording Player.lnk", false, false},
    {L"Launch Callvane.lnk", false, false},
    {L"Callvane Help.lnk", false, false},
    {L"Productivity Tools.lnk", false, false},
    {L"Zenqo One-Click.lnk", false, false},
    {L"Zenqo Smart Tools.lnk", false, false},
    // Folders named by the rules' folder fragments.
    {L"Zenqo Player\\Zenqo Recorder & Player.lnk", false, false},
    {L"Zenqo Recorder\\Zenqo Recorder & Player.lnk", true, false},
    {L"Zenqo Recording Editor\\Zenqo Recorder & Player.lnk", true, false},
    {L"Zenqo Callvane\\Callvane.lnk", true, false},
    {L"Uninstall Zenqo Callvane\\Uninstall.lnk", true, false},
    {L"Zenqo One-Click\\One-Click.lnk", false, false},
    {L"Zenqo Settings\\Settings.lnk", true, false},
    {L"Zenqo\\Network Recording Player\\Player.lnk", true, false},
    {L"Zenqo\\Help\\Productivity Tools Help.lnk", true, false},
    {L"Zenqo\\Uninstall\\Uninstall.lnk", true, false},
    // The agent's: its folder and loose shortcuts (stage 1 and stage 7).
    {L"Remote Access Agent.lnk", false, false},
    {L"Zenqo Remote Access\\Remote Access Agent.lnk", true, false},
    {L"Zenqo Roamlink\\Roamlink Agent.lnk", true, false},
    {L"RemoteAccess Configure.lnk", false, false},
    // Canaries.
    {L"Help\\Other Help.lnk", true, true},
    {L"Zenqo\\Connect\\Connect.lnk", true, true},
    {L"Other Vendor\\Other.lnk", false, true},
};

// Files that the recorder player and the SMT list name, outside every suite folder.
std::wstring PlayerFolder() { return qxtest::ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\RecorderPlayer"; }
std::wstring ListFolder() { return qxtest::ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\SmtLinks"; }

bool IsMenu(int csidl)
{
    return csidl == CSIDL_COMMON_PROGRAMS || csidl == CSIDL_PROGRAMS;
}

bool MakeShellLink(const std::wstring& path, const std::wstring& target)
{
    size_t slash = path.find_last_of(L'\\');
    if (!qxtest::MakeFolders(path.substr(0, slash)))
        return false;
    HRESULT initialised = CoInitialize(NULL);
    IShellLinkW* link = NULL;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link)));
    if (ok) {
        link->SetPath(target.c_str());
        link->SetDescription(L"Zenqo");
        IPersistFile* file = NULL;
        ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
        if (ok) {
            ok = SUCCEEDED(file->Save(path.c_str(), TRUE));
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return ok;
}

bool InstallShortcuts()
{
    using namespace qxtest;
    bool ok = true;
    const std::wstring target = UninstallerPath();
    for (int csidl : kRoots) {
        for (const ShortcutEntry& entry : kShortcuts) {
            if (!entry.menusOnly || IsMenu(csidl))
                ok = MakeShellLink(qxtest::ShellFolderPath(csidl) + L"\\" + entry.path, target) && ok;
        }
    }
    // The SMT component: its title per user, its list machine-wide with a gap.
    ok = SetRegString(HKEY_CURRENT_USER, L"Software\\zenqo\\SMTShortcut", L"Title", L"Zenqo Smart Tools") && ok;
    ok = MakeShellLink(ListFolder() + L"\\Smart Tools Extra.lnk", target) && ok;
    ok = MakeShellLink(ListFolder() + L"\\Smart Tools Third.lnk", target) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\SMTShortcut", L"Short-Cut1",
                      ListFolder() + L"\\Smart Tools Extra.lnk", KEY_WOW64_32KEY) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\SMTShortcut", L"Short-Cut3",
                      ListFolder() + L"\\Smart Tools Third.lnk", KEY_WOW64_32KEY) && ok;

    // The recorder player and the authoring tools, whose uninstallers record their start.
    ok = MakeShellLink(PlayerFolder() + L"\\Recorder Player.lnk", target) && ok;
    ok = MakeFolders(PlayerFolder() + L"\\Start") && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingexe.exe", PlayerFolder() + L"\\qxplayer.exe") && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingexe.exe", PlayerFolder() + L"\\MSIAuthorUninstall.exe") && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingexe.exe", PlayerFolder() + L"\\OLAuthorUninstall.exe") && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"player_shortcut", PlayerFolder() + L"\\Recorder Player.lnk")
         && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"rp_start_player", PlayerFolder() + L"\\qxplayer.exe") && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"rp_start_dir", PlayerFolder() + L"\\Start") && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"MSIAuthor", PlayerFolder() + L"\\MSIAuthorUninstall.exe")
         && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"OLAuthor", PlayerFolder() + L"\\OLAuthorUninstall.exe")
         && ok;
    return ok;
}

void InventoryShortcuts(std::vector<Trace>* traces)
{
    for (int csidl : kRoots) {
        for (const ShortcutEntry& entry : kShortcuts) {
            if (!entry.menusOnly || IsMenu(csidl))
                AddFileTrace(traces, kPart, qxtest::ShellFolderPath(csidl) + L"\\" + entry.path, entry.canary);
        }
    }
    AddFileTrace(traces, kPart, qxtest::ShellFolderPath(CSIDL_PROGRAMS) + L"\\Zenqo", true);
    AddFileTrace(traces, kPart, ListFolder() + L"\\Smart Tools Extra.lnk");
    AddFileTrace(traces, kPart, ListFolder() + L"\\Smart Tools Third.lnk", true);
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\Recorder Player.lnk");
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\qxplayer.exe");
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\Start");
    // The tools' uninstallers are started, never deleted: they are the tools' own.
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\MSIAuthorUninstall.exe", true);
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\OLAuthorUninstall.exe", true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\SMTShortcut", KEY_WOW64_32KEY);
}

} // namespace

extern const RigPart kShortcutsPart = {kPart, InstallShortcuts, InventoryShortcuts};

} // namespace rig
