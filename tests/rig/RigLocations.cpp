// Rig part "locations": the suite's folders in every place the location
// lookups find, each found through the registry value or shell folder the
// uninstaller reads, with another vendor's folder beside every brand folder.
//
//   Program Files (x86)\Zenqo     version folders "350", "500" below Zenqo\Zenqo,
//                                 "Productivity Tools" and "Document Suite"
//   C:\Zenqo                      the system drive's root, with an agent folder
//   ProgramData\Zenqo             the agent one level deeper (Zenqo\Zenqo\319)
//   AppData\Local\Zenqo           emptied by the removal, the folder itself kept
//   AppData\LocalLow\Zenqo, AppData\Roaming\Zenqo
//   the ActiveX download cache    its Zenqo folder, and "CONFLICT.1" and
//                                 "CONFLICT.2" with the suite's folder inside;
//                                 CONFLICT.1 also holds another vendor's control
//   Navigator (two installations), Netscape 6, Netscape, Mozilla and Chrome
//                                 (per user) plug-in folders, each with Zenqo\500
//   a user "ZenqoRoom"            whose profile and Roaming folder each hold a
//                                 suite install folder (named by install
//                                 records): the install folders go; the
//                                 profile with its documents, Roaming and its
//                                 other vendor's folder stay (the brand word
//                                 only begins the user's name)
//   custom install folders        below C:\Apps, named by install records: a
//                                 "350" folder in "Zenqo Meetings\Halvex", a
//                                 version folder below "Zenqo\ZENQO", and a
//                                 folder recorded with a trailing "\" that holds
//                                 only a subfolder; each goes with its parent,
//                                 and the folders above keep what is not a
//                                 component file of the suite
//   profiles' Mozilla plug-ins    the plug-in DLL in a visible profile and in a
//                                 hidden one; the hidden profile is never searched
//   unloaded components           recording copies of suite components in a
//                                 profile's plug-ins and in LocalLow: they go, and
//                                 nothing records a load
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>
#include <shlobj.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"locations";
// The suite's component files that the component-file step deletes by name.
const wchar_t kComponentPart[] = L"locations-components";

const wchar_t kNetscapeNavigator[] = L"Software\\Netscape\\Netscape Navigator";
const wchar_t kRecords[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Meetings\\";


std::wstring LocalAppData() { return qxtest::ShellFolderPath(CSIDL_LOCAL_APPDATA); }
std::wstring RoamingAppData() { return qxtest::ShellFolderPath(CSIDL_APPDATA); }
std::wstring CommonAppData() { return qxtest::ShellFolderPath(CSIDL_COMMON_APPDATA); }
std::wstring LocalLow()
{
    PWSTR path = NULL;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, NULL, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}
std::wstring SystemDrive() { return qxtest::SystemFolder().substr(0, 2); }
std::wstring ProfilesRoot() { return SystemDrive() + L"\\users"; }
std::wstring ActiveXCache()
{
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\Downloaded Program Files";
}
std::wstring Navigator47() { return ProgramFilesX86() + L"\\Netscape\\Communicator 4.7\\Program\\Plugins"; }
std::wstring Navigator48() { return ProgramFilesX86() + L"\\Netscape\\Communicator 4.8\\Program\\Plugins"; }
std::wstring Netscape6() { return ProgramFilesX86() + L"\\Netscape\\Netscape 6"; }
std::wstring NetscapeLatest() { return ProgramFilesX86() + L"\\Netscape\\Navigator 9"; }
std::wstring MozillaPlugins() { return ProgramFilesX86() + L"\\Mozilla Firefox\\plugins"; }
std::wstring ChromeApplication() { return LocalAppData() + L"\\Google\\Chrome\\Application"; }
std::wstring RoomProfile() { return ProfilesRoot() + L"\\ZenqoRoom"; }
std::wstring RoomRoaming() { return RoomProfile() + L"\\AppData\\Roaming"; }
std::wstring CustomApps() { return SystemDrive() + L"\\Apps"; }

enum Fate {
    Goes,           // removed by the uninstaller
    Stays,          // a canary
    Component,      // a component file: goes with the component-file step
};

struct LocationFile {
    std::wstring (*base)();
    const wchar_t* below;       // a name ending in "\" is a folder
    Fate fate;
};

const LocationFile kFiles[] = {
    {ProgramFilesX86, L"Zenqo\\Zenqo\\350\\qxnotes.dll", Goes},
    {ProgramFilesX86, L"Zenqo\\Zenqo\\500\\qxhalvex500.dll", Goes},
    {ProgramFilesX86, L"Zenqo\\Productivity Tools\\qxptools.dll", Goes},
    {ProgramFilesX86, L"Zenqo\\Document Suite\\qxdocs.dll", Goes},
    {ProgramFilesX86, L"Other Vendor\\keep.txt", Stays},
    {SystemDrive, L"Zenqo\\319\\raagent.ini", Goes},
    {SystemDrive, L"Zenqo\\Meetings\\qxmeet.dll", Goes},
    {SystemDrive, L"Other Vendor\\keep.txt", Stays},
    {CommonAppData, L"Zenqo\\Zenqo\\319\\raagent.ini", Goes},
    {CommonAppData, L"Zenqo\\Productivity Tools\\qxptools.ini", Goes},
    {CommonAppData, L"Other Vendor\\keep.txt", Stays},
    {LocalAppData, L"Zenqo\\settings.ini", Goes},
    {LocalAppData, L"Zenqo\\Zenqo\\history.dat", Goes},
    {LocalAppData, L"Zenqo\\", Stays},
    {LocalAppData, L"Other Vendor\\keep.txt", Stays},
    {LocalLow, L"Zenqo\\lowcache.dat", Goes},
    {LocalLow, L"Other Vendor\\keep.txt", Stays},
    {RoamingAppData, L"Zenqo\\prefs.ini", Goes},
    {RoamingAppData, L"Other Vendor\\keep.txt", Stays},
    {ActiveXCache, L"Zenqo\\500\\qxplugin.dll", Goes},
    {ActiveXCache, L"CONFLICT.1\\Zenqo\\qxctl.dll", Goes},
    {ActiveXCache, L"CONFLICT.1\\othervendor.ocx", Stays},
    {ActiveXCache, L"CONFLICT.2\\Zenqo\\qxctl.dll", Goes},
    {ActiveXCache, L"CONFLICT.2\\", Goes},
    {ActiveXCache, L"Other Vendor\\keep.txt", Stays},
    {Navigator47, L"Zenqo\\500\\npqx.dll", Goes},
    {Navigator47, L"Other Vendor\\keep.txt", Stays},
    {Navigator48, L"Zenqo\\500\\npqx.dll", Goes},
    {Navigator48, L"othervendor.dll", Stays},
    {Netscape6, L"Plugins\\Zenqo\\500\\npqx.dll", Goes},
    {Netscape6, L"Plugins\\Other Vendor\\keep.txt", Stays},
    {NetscapeLatest, L"Plugins\\Zenqo\\500\\npqx.dll", Goes},
    {NetscapeLatest, L"Plugins\\othervendor.dll", Stays},
    {MozillaPlugins, L"Zenqo\\500\\npqx.dll", Goes},
    {MozillaPlugins, L"Other Vendor\\keep.txt", Stays},
    {ChromeApplication, L"Plugins\\Zenqo\\500\\npqx.dll", Goes},
    {ChromeApplication, L"Plugins\\Other Vendor\\keep.txt", Stays},
    {RoomRoaming, L"Halvex\\qxhalvex.ini", Goes},
    {RoomRoaming, L"Other Vendor\\keep.txt", Stays},
    {RoomRoaming, L"", Stays},
    {RoomProfile, L"Halvex\\qxhalvex.ini", Goes},
    {RoomProfile, L"Documents\\thesis.docx", Stays},
    {CustomApps, L"Zenqo Meetings\\Halvex\\350\\qxnotes.dll", Goes},
    {CustomApps, L"Zenqo Meetings\\Halvex\\", Goes},
    {CustomApps, L"Zenqo Meetings\\Tools\\bin\\qxtools.dll", Goes},
    {CustomApps, L"Zenqo Meetings\\Tools\\", Goes},
    {CustomApps, L"Zenqo Meetings\\qxmeeting.ini", Goes},
    {CustomApps, L"Zenqo Meetings\\Team notes.txt", Stays},
    {CustomApps, L"Zenqo\\ZENQO\\500\\qxhalvex500.dll", Goes},
    {CustomApps, L"Zenqo\\ZENQO\\", Goes},
    {CustomApps, L"Zenqo\\Team notes.txt", Stays},
    {ProfilesRoot, L"alice\\AppData\\Roaming\\Mozilla\\Plugins\\ieqxgpc.dll", Component},
    {ProfilesRoot, L"alice\\AppData\\Roaming\\Mozilla\\Plugins\\othervendor.dll", Stays},
    {ProfilesRoot, L"HiddenProfile\\AppData\\Roaming\\Mozilla\\Plugins\\ieqxgpc.dll", Stays},
};

// Suite components, as recording copies, where nothing may be loaded: a
// visible profile's Mozilla plug-ins and the low-integrity application data.
// A run shows that they went without being loaded.
const LocationFile kUnloadedComponents[] = {
    {ProfilesRoot, L"alice\\AppData\\Roaming\\Mozilla\\Plugins\\qxbootie.dll", Component},
    {LocalLow, L"Zenqo\\qxmeetctl.dll", Goes},
};

// The install folders that install records of the meeting client name.
struct InstallFolder {
    const wchar_t* record;      // set\record below the "Zenqo Meetings" group
    std::wstring (*base)();
    const wchar_t* below;       // DefInstallDir, below base
};

const InstallFolder kInstallFolders[] = {
    {L"Roaming Halvex\\500", RoomRoaming, L"Halvex"},
    {L"Profile Halvex\\500", RoomProfile, L"Halvex"},
    {L"Custom Halvex\\350", CustomApps, L"Zenqo Meetings\\Halvex\\350"},
    {L"Custom Tools\\500", CustomApps, L"Zenqo Meetings\\Tools\\"},
    {L"Custom Apps\\500", CustomApps, L"Zenqo\\ZENQO\\500"},
};

std::wstring PathOf(const LocationFile& file)
{
    std::wstring path = file.base() + L"\\" + file.below;
    if (path[path.size() - 1] == L'\\')
        path.erase(path.size() - 1);
    return path;
}

bool InstallLocations()
{
    using namespace qxtest;
    bool ok = true;
    for (const LocationFile& file : kFiles) {
        std::wstring path = PathOf(file);
        size_t length = wcslen(file.below);
        if (length == 0 || file.below[length - 1] == L'\\')
            ok = MakeFolders(path) && ok;
        else
            ok = MakeFolders(path.substr(0, path.find_last_of(L'\\'))) && WriteTextFile(path, "suite file") && ok;
    }
    for (const LocationFile& file : kUnloadedComponents)
        ok = CopyFileTo(TestFiles() + L"\\recordingdll.dll", PathOf(file)) && ok;
    ok = SetFileAttributesW((ProfilesRoot() + L"\\HiddenProfile").c_str(),
                            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN) && ok;

    // Where the lookups find the locations.
    const REGSAM view = KEY_WOW64_32KEY;
    ok = SetRegString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                      L"ActiveXCache", ActiveXCache(), view) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kNetscapeNavigator) + L"\\4.7 (en)\\Main",
                      L"Plugins Directory", Navigator47(), view) && ok;
    ok = CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kNetscapeNavigator) + L"\\4.75 (en)\\Main", view) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kNetscapeNavigator) + L"\\4.8 (en)\\Main",
                      L"Plugins Directory", Navigator48(), view) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, L"Software\\Netscape\\Netscape 6\\6.2 (en)\\Main", L"Install Directory",
                      Netscape6() + L"\\", view) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, L"Software\\Netscape\\Netscape\\9.0 (en)\\Main", L"Install Directory",
                      NetscapeLatest(), view) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, L"Software\\Mozilla\\Mozilla Firefox 3.6\\Extensions", L"Plugins",
                      MozillaPlugins(), view) && ok;
    ok = SetRegString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome",
                      L"InstallLocation", ChromeApplication()) && ok;
    for (const InstallFolder& folder : kInstallFolders)
        ok = SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kRecords) + folder.record, L"DefInstallDir",
                          folder.base() + L"\\" + folder.below, view) && ok;
    return ok;
}

void InventoryLocations(std::vector<Trace>* traces)
{
    for (const LocationFile& file : kFiles)
        AddFileTrace(traces, file.fate == Component ? kComponentPart : kPart, PathOf(file), file.fate == Stays);
    for (const LocationFile& file : kUnloadedComponents)
        AddFileTrace(traces, file.fate == Component ? kComponentPart : kPart, PathOf(file), false);
    // The browsers' own keys and values, where the lookups find the locations: they stay.
    const REGSAM view = KEY_WOW64_32KEY;
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kNetscapeNavigator, view, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, L"Software\\Netscape\\Netscape 6", view, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, L"Software\\Netscape\\Netscape", view, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, L"Software\\Mozilla\\Mozilla Firefox 3.6", view, true);
    AddKeyTrace(traces, kPart, HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome",
                0, true);
    Trace cache = {kPart, L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings (32-bit view) value ActiveXCache",
                   qxtest::RegValueExists(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                          L"ActiveXCache", view),
                   true};
    traces->push_back(cache);
}

} // namespace

extern const RigPart kLocationsPart = {kPart, InstallLocations, InventoryLocations};

} // namespace rig
