// Rig part "uninstaller": the uninstaller in the suite folder and the suite's
// Add/Remove Programs entry, as the suite's installers leave them.
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"uninstaller";
const wchar_t kEntryKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

// Without the program file there is nothing for the entry to start, so a failed copy ends the
// installation before the registry is touched.
bool InstallUninstaller()
{
    using namespace qxtest;
    if (!CopyFileTo(TestFiles() + L"\\qxcliun.exe", UninstallerPath()))
        return false;
    std::wstring path = UninstallerPath();
    bool ok = SetRegString(HKEY_LOCAL_MACHINE, kEntryKey, L"DisplayName", L"Zenqo", KEY_WOW64_32KEY);
    // The call stands before "&& ok" so that it runs even after an earlier failure; one failed
    // value does not keep the others from being written.
    ok = SetRegString(HKEY_LOCAL_MACHINE, kEntryKey, L"UninstallString", path, KEY_WOW64_32KEY) && ok;
    // A negative number after the comma selects an icon by resource identifier, here 103, not by
    // position.
    ok = SetRegString(HKEY_LOCAL_MACHINE, kEntryKey, L"DisplayIcon", path + L",-103", KEY_WOW64_32KEY) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kEntryKey, L"Publisher", L"Zenqo Communications, Inc.", KEY_WOW64_32KEY) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kEntryKey, L"Contact", L"Customer Support", KEY_WOW64_32KEY) && ok;
    ok = SetRegDword(HKEY_LOCAL_MACHINE, kEntryKey, L"InstallerGroup", 544, KEY_WOW64_32KEY) && ok;
    return ok;
}

void InventoryUninstaller(std::vector<Trace>* traces)
{
    AddFileTrace(traces, kPart, UninstallerPath());
    // The key must be looked up in the same 32-bit registry view that InstallUninstaller writes
    // to; on 64-bit Windows the other view is a different key.
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kEntryKey, KEY_WOW64_32KEY);
}

} // namespace

const RigPart kUninstallerPart = {kPart, InstallUninstaller, InventoryUninstaller};

} // namespace rig
