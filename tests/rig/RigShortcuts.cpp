// Rig part "shortcuts": the suite's shortcuts as real shell links on both
// desktops and in both Programs menus, loose and in folders, named after every
// rule of the uninstaller's shortcut table (each rule with a shortcut that no
// other rule removes, where the table has one); the agent's shortcuts; the SMT
// component's shortcut and its list of extra shortcut files; the recorder
// player's files and the authoring tools' uninstallers.
//
// After a full run every shortcut of the suite is gone, and so is the
// all-users menu's Zenqo folder. Canaries: a "Help" folder outside the brand
// folders, a "Connect" folder inside the user's menu's Zenqo folder (which
// stays, emptied), another vendor's folder in every desktop and menu and its
// shortcut named like a rule, the user's documents whose names hold a rule's
// text or the SMT title (at the top and in the user's own folders) and one in
// a folder of the suite, the file named by "Short-Cut3" (the list ends at the
// missing "Short-Cut2"), and the document that a recorder-player value names
// outside every suite folder.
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

// Which of kRoots an entry is laid in, one bit per root.
const int kDesktops = 1 | 2;
const int kMenus = 4 | 8;
const int kEverywhere = kDesktops | kMenus;
const int kUserMenu = 8;

struct ShortcutEntry {
    const wchar_t* path;        // below the desktop or menu; a shell link, or a document when not ".lnk"
    int roots;
    bool canary;
};

const ShortcutEntry kShortcuts[] = {
    // Loose shortcuts, one per rule without a folder.
    {L"Remote Access Console.lnk", kEverywhere, false},
    {L"Zenqo Player.lnk", kEverywhere, false},
    {L"Zenqo Recorder.lnk", kEverywhere, false},
    {L"Zenqo Recording Editor.lnk", kEverywhere, false},
    {L"Network Recording Player.lnk", kEverywhere, false},
    {L"Launch Callvane.lnk", kEverywhere, false},
    {L"Callvane Help.lnk", kEverywhere, false},
    {L"Productivity Tools.lnk", kEverywhere, false},
    {L"Zenqo One-Click.lnk", kEverywhere, false},
    {L"Zenqo Smart Tools.lnk", kEverywhere, false},
    // Folders named by the rules' folder fragments.
    {L"Zenqo Player\\Zenqo Recorder & Player.lnk", kEverywhere, false},
    {L"Zenqo Recorder\\Zenqo Recorder & Player.lnk", kMenus, false},
    {L"Zenqo Recording Editor\\Zenqo Recorder & Player.lnk", kMenus, false},
    {L"Zenqo Callvane\\Callvane.lnk", kMenus, false},
    {L"Uninstall Zenqo Callvane\\Uninstall.lnk", kMenus, false},
    {L"Zenqo One-Click\\One-Click.lnk", kEverywhere, false},
    {L"Zenqo Settings\\Settings.lnk", kMenus, false},
    {L"Zenqo\\Network Recording Player\\Player.lnk", kMenus, false},
    {L"Zenqo\\Help\\Productivity Tools Help.lnk", kMenus, false},
    {L"Zenqo\\Uninstall\\Uninstall.lnk", kMenus, false},
    // The same three folders in a folder of the suite that no menu step
    // empties: there only their own rules remove them.
    {L"Zenqo Meetings\\Network Recording Player\\Player.lnk", kEverywhere, false},
    {L"Zenqo Meetings\\Help\\Productivity Tools Help.lnk", kEverywhere, false},
    {L"Zenqo Meetings\\Uninstall\\Uninstall.lnk", kEverywhere, false},
    // The agent's: its folder and loose shortcuts (stage 1 and stage 7).
    {L"Remote Access Agent.lnk", kEverywhere, false},
    {L"Zenqo Remote Access\\Remote Access Agent.lnk", kMenus, false},
    {L"Zenqo Roamlink\\Roamlink Agent.lnk", kMenus, false},
    {L"RemoteAccess Configure.lnk", kEverywhere, false},
    // Canaries.
    {L"Help\\Other Help.lnk", kMenus, true},
    {L"Zenqo\\Connect\\Connect.lnk", kUserMenu, true},
    {L"Other Vendor\\Other.lnk", kEverywhere, true},
    {L"Acme Suite\\Acme Productivity Tools.lnk", kMenus, true},
    {L"Zenqo Meetings\\agenda.docx", kEverywhere, true},
    {L"Work\\Callvane budget.xlsx", kDesktops, true},
    {L"Projects\\2024\\Productivity Tools review.docx", kDesktops, true},
    {L"Zenqo Player notes.txt", kDesktops, true},
    {L"Zenqo Smart Tools review.docx", kDesktops, true},
};

// The files that the SMT list names, outside every suite folder; the authoring
// tools' uninstallers.
std::wstring ListFolder() { return qxtest::ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\SmtLinks"; }
std::wstring ToolsFolder() { return qxtest::ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\RecorderPlayer"; }
// What the recorder-player values name: the player's shortcut and start
// folder in a folder of the suite that no other step removes, and (its
// program's value, written over by hand) another user's document.
std::wstring PlayerFolder() { return qxtest::ShellFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Zenqo Meetings"; }
std::wstring OutsideDocument() { return qxtest::SystemFolder().substr(0, 2) + L"\\users\\ZenqoRoom\\Documents\\Player notes.docx"; }

bool LaidIn(const ShortcutEntry& entry, int root)
{
    return (entry.roots & (1 << root)) != 0;
}

bool IsShellLink(const std::wstring& path)
{
    return path.size() > 4 && qxtest::ToUpperAscii(path.substr(path.size() - 4)) == L".LNK";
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
    for (int root = 0; root < 4; ++root) {
        for (const ShortcutEntry& entry : kShortcuts) {
            if (!LaidIn(entry, root))
                continue;
            std::wstring path = qxtest::ShellFolderPath(kRoots[root]) + L"\\" + entry.path;
            if (IsShellLink(path))
                ok = MakeShellLink(path, target) && ok;
            else
                ok = MakeFolders(path.substr(0, path.find_last_of(L'\\'))) && WriteTextFile(path, "the user's") && ok;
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
    ok = MakeFolders(PlayerFolder() + L"\\Player Start") && ok;
    ok = MakeFolders(OutsideDocument().substr(0, OutsideDocument().find_last_of(L'\\')))
         && WriteTextFile(OutsideDocument(), "another user's document") && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingexe.exe", ToolsFolder() + L"\\MSIAuthorUninstall.exe") && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingexe.exe", ToolsFolder() + L"\\OLAuthorUninstall.exe") && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"player_shortcut", PlayerFolder() + L"\\Recorder Player.lnk")
         && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"rp_start_player", OutsideDocument()) && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"rp_start_dir", PlayerFolder() + L"\\Player Start") && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"MSIAuthor", ToolsFolder() + L"\\MSIAuthorUninstall.exe")
         && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"OLAuthor", ToolsFolder() + L"\\OLAuthorUninstall.exe")
         && ok;
    return ok;
}

void InventoryShortcuts(std::vector<Trace>* traces)
{
    for (int root = 0; root < 4; ++root) {
        for (const ShortcutEntry& entry : kShortcuts) {
            if (LaidIn(entry, root))
                AddFileTrace(traces, kPart, qxtest::ShellFolderPath(kRoots[root]) + L"\\" + entry.path, entry.canary);
        }
    }
    AddFileTrace(traces, kPart, qxtest::ShellFolderPath(CSIDL_PROGRAMS) + L"\\Zenqo", true);
    AddFileTrace(traces, kPart, qxtest::ShellFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\Zenqo");
    AddFileTrace(traces, kPart, ListFolder() + L"\\Smart Tools Extra.lnk");
    AddFileTrace(traces, kPart, ListFolder() + L"\\Smart Tools Third.lnk", true);
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\Recorder Player.lnk");
    AddFileTrace(traces, kPart, PlayerFolder() + L"\\Player Start");
    AddFileTrace(traces, kPart, OutsideDocument(), true);
    // The tools' uninstallers are started, never deleted: they are the tools' own.
    AddFileTrace(traces, kPart, ToolsFolder() + L"\\MSIAuthorUninstall.exe", true);
    AddFileTrace(traces, kPart, ToolsFolder() + L"\\OLAuthorUninstall.exe", true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\SMTShortcut", KEY_WOW64_32KEY);
}

} // namespace

extern const RigPart kShortcutsPart = {kPart, InstallShortcuts, InventoryShortcuts};

} // namespace rig
