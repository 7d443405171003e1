// Rig part "canaries": what must survive the uninstall beside the suite's
// traces. The user's documents (one with the brand word in its name), another
// vendor's meeting program with its folder, Start-menu folder, keys in both
// views, ProgID, class and service, a "Connect" folder in the suite folder
// (folder removal passes such entries over), and entries of other programs in
// the keys that hold the suite's own (Office's add-in lists, the per-user
// uninstall lists, Windows Installer's store of the current user): those keys
// belong to their owners and stay with them, like the store's Components key
// that holds another product's component.
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>
#include <shlobj.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"canaries";
const wchar_t kVendorKey[] = L"Software\\QxOtherVendor\\Meet";
const wchar_t kVendorProgId[] = L"Software\\Classes\\QxOtherVendor.Meeting";
const wchar_t kVendorClass[] = L"Software\\Classes\\CLSID\\{3C2E4F10-7A1B-4C5D-9E8F-0A1B2C3D4E5F}";
const wchar_t kVendorService[] = L"QxOtherVendorMeet";
const wchar_t kOtherEntry[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QxOtherVendorMeet";
const wchar_t kOtherAddin[] = L"QxOtherVendorAddin";
// One add-in list per version; install and inventory both loop over this array, so a version added
// here is covered by both.
const wchar_t* const kOfficeVersions[] = {L"11.0", L"12.0", L"14.0", L"16.0"};
// Another vendor's per-user product in Windows Installer's store of the current user.
const wchar_t kOtherUserProduct[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-21-0-0-0-1000\\Products\\"
    L"0F1E2D3C4B5A69788796A5B4C3D2E1F0\\InstallProperties";
// Must equal the code in kOtherUserProduct's path, since the component's value refers to the
// product by this name.
const wchar_t kOtherUserProductCode[] = L"0F1E2D3C4B5A69788796A5B4C3D2E1F0";
// ... and one of its components, which names the product.
const wchar_t kOtherUserComponent[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-21-0-0-0-1000\\Components\\"
    L"1A2B3C4D5E6F70819203A4B5C6D7E8F9";

std::wstring Folder(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(NULL, csidl, NULL, 0, path);
    return path;
}

std::wstring OfficeAddins(const wchar_t* version)
{
    return std::wstring(L"Software\\Microsoft\\Office\\") + version + L"\\PowerPoint\\AddIns";
}

// Install and inventory both take their paths from here, so they cannot drift apart. The order
// matters: InstallCanaries uses entry 3, "othermeet.exe", as the service's binary, so new files
// belong after it or that index must change too.
std::vector<std::wstring> CanaryFiles()
{
    std::wstring documents = Folder(CSIDL_PERSONAL), desktop = Folder(CSIDL_DESKTOPDIRECTORY);
    std::wstring vendor = ProgramFilesX86() + L"\\QxOtherVendor\\Meet";
    std::vector<std::wstring> files;
    files.push_back(documents + L"\\Zenqo meeting notes.txt");
    files.push_back(documents + L"\\Recordings\\Weekly sync.rec");
    files.push_back(desktop + L"\\notes.txt");
    files.push_back(vendor + L"\\othermeet.exe");
    // Carries the brand word although it belongs to the other vendor, so that a removal that goes
    // by file name alone would show up.
    files.push_back(vendor + L"\\Zenqo import.dll");
    files.push_back(Folder(CSIDL_COMMON_APPDATA) + L"\\QxOtherVendor\\settings.ini");
    files.push_back(Folder(CSIDL_COMMON_PROGRAMS) + L"\\QxOtherVendor\\Other Meeting.lnk");
    files.push_back(SuiteFolder() + L"\\Connect\\connect.ini");
    return files;
}

// Registers the vendor's service without starting it; SERVICE_DEMAND_START keeps it from starting
// with the system. The manager needs enough rights to create services, otherwise this returns
// false.
bool InstallService(const std::wstring& binary)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return false;
    SC_HANDLE service = CreateServiceW(manager, kVendorService, L"Other Vendor Meeting Service", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                       qxtest::Quote(binary).c_str(), NULL, NULL, NULL, NULL, NULL);
    // A service left from an earlier run counts as success, which lets the part be installed
    // again. The error has to be read before the handles are closed, as those calls may change it.
    bool ok = service != NULL || GetLastError() == ERROR_SERVICE_EXISTS;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return ok;
}

// Lays files, registry entries and the service, carrying on after a failure so that as much as
// possible is in place. What is added here needs its counterpart in InventoryCanaries, or its loss
// goes unnoticed.
bool InstallCanaries()
{
    using namespace qxtest;
    bool ok = true;
    std::vector<std::wstring> files = CanaryFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        // The folder is the path up to its last backslash and is made before the file is written
        // into it.
        ok = MakeFolders(files[i].substr(0, files[i].find_last_of(L'\\'))) && ok;
        ok = WriteTextFile(files[i], "another owner's file\r\n") && ok;
    }
    // HKEY_LOCAL_MACHINE's Software key exists once per view, so the vendor key is written to
    // both. The current user's Software key is not split this way and gets a single write below.
    const REGSAM views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    for (int v = 0; v < 2; ++v)
        ok = SetRegString(HKEY_LOCAL_MACHINE, kVendorKey, L"InstallDir", ProgramFilesX86() + L"\\QxOtherVendor\\Meet",
                          views[v]) && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kVendorKey, L"LastMeeting", L"weekly sync") && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kVendorProgId, L"", L"Other vendor meeting") && ok;
    // Registers the DLL with the brand word in its name as the class's server, in the 32-bit view
    // that the inventory checks too.
    ok = SetRegString(HKEY_LOCAL_MACHINE, kVendorClass + std::wstring(L"\\InprocServer32"), L"",
                      ProgramFilesX86() + L"\\QxOtherVendor\\Meet\\Zenqo import.dll", KEY_WOW64_32KEY) && ok;
    // The binary path is the text file written above, which is enough for an entry that is only
    // registered here.
    ok = InstallService(files[3]) && ok;
    for (size_t i = 0; i < sizeof(kOfficeVersions) / sizeof(kOfficeVersions[0]); ++i)
        ok = SetRegString(HKEY_CURRENT_USER, OfficeAddins(kOfficeVersions[i]), kOtherAddin, L"1") && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kOtherEntry, L"DisplayName", L"Other Meeting") && ok;
    // The same entry in the .DEFAULT hive, which is the profile of the LocalSystem account and not
    // a template for new users.
    ok = SetRegString(HKEY_USERS, std::wstring(L".DEFAULT\\") + kOtherEntry, L"DisplayName", L"Other Meeting") && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kOtherUserProduct, L"DisplayName", L"Other Meeting", KEY_WOW64_64KEY) && ok;
    // The value's name is the product's packed code and its data the component's file, the same
    // shape that WriteComponentClient writes.
    ok = SetRegString(HKEY_LOCAL_MACHINE, kOtherUserComponent, kOtherUserProductCode,
                      ProgramFilesX86() + L"\\QxOtherVendor\\Meet\\othermeet.exe", KEY_WOW64_64KEY) && ok;
    return ok;
}

// Traces a single value where the key is shared with other entries: the key could still exist
// after this value was lost, so checking the key would miss it. A typical text is
// "HKCU\Software\Microsoft\Office\16.0\PowerPoint\AddIns value QxOtherVendorAddin". The trace is
// always marked as a canary.
void AddValueTrace(std::vector<Trace>* traces, HKEY root, const wchar_t* rootName, const std::wstring& key,
                   const wchar_t* name)
{
    Trace trace = {kPart, std::wstring(rootName) + L"\\" + key + L" value " + name,
                   qxtest::RegValueExists(root, key, name), true};
    traces->push_back(trace);
}

// Reports each canary with its present state and changes nothing, so it can run before and after
// an uninstall and the two lists can be compared. Every trace here has canary set.
void InventoryCanaries(std::vector<Trace>* traces)
{
    std::vector<std::wstring> files = CanaryFiles();
    for (size_t i = 0; i < files.size(); ++i)
        AddFileTrace(traces, kPart, files[i], true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kVendorKey, KEY_WOW64_32KEY, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kVendorKey, KEY_WOW64_64KEY, true);
    // View 0 asks for no particular view, and AddKeyTrace then leaves the view out of the text.
    AddKeyTrace(traces, kPart, HKEY_CURRENT_USER, kVendorKey, 0, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kVendorProgId, 0, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kVendorClass, KEY_WOW64_32KEY, true);
    // The initializer follows Trace's field order: part, what, present, canary.
    Trace service = {kPart, std::wstring(L"service ") + kVendorService, qxtest::ServiceExists(kVendorService), true};
    traces->push_back(service);
    for (size_t i = 0; i < sizeof(kOfficeVersions) / sizeof(kOfficeVersions[0]); ++i)
        AddValueTrace(traces, HKEY_CURRENT_USER, L"HKCU", OfficeAddins(kOfficeVersions[i]), kOtherAddin);
    AddKeyTrace(traces, kPart, HKEY_CURRENT_USER, kOtherEntry, 0, true);
    AddKeyTrace(traces, kPart, HKEY_USERS, std::wstring(L".DEFAULT\\") + kOtherEntry, 0, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kOtherUserProduct, KEY_WOW64_64KEY, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kOtherUserComponent, KEY_WOW64_64KEY, true);
}

} // namespace

extern const RigPart kCanariesPart = {kPart, InstallCanaries, InventoryCanaries};

} // namespace rig
