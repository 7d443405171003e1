// Rig part "office": the document add-in's PowerPoint keys ("ZenqoPD") under
// several Office versions of the current user, one of them with a subkey of
// its own (it loses its values and stays: its version lies beyond the fixed
// versions 8.0 to 12.0 whose add-in trees the registration clean-up deletes
// whole), and another vendor's add-in beside them as a canary.
// Rig part "client-entries": per-user copies of the suite's Add/Remove
// Programs entry, under the current user and under the loaded default profile
// (HKEY_USERS ".DEFAULT"); the machine-wide entry comes with the uninstaller.
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kOfficeName[] = L"office";
const wchar_t kEntriesName[] = L"client-entries";
const wchar_t* const kVersions[] = {L"11.0", L"12.0", L"14.0", L"16.0"};
const wchar_t kVersionWithSubkey[] = L"14.0";
const wchar_t kEntry[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";
const wchar_t kDefaultProfile[] = L".DEFAULT\\";

std::wstring AddinKey(const std::wstring& version, const wchar_t* addin = L"ZenqoPD")
{
    return L"Software\\Microsoft\\Office\\" + version + L"\\PowerPoint\\AddIns\\" + addin;
}

bool WriteAddin(const std::wstring& key, const std::wstring& file)
{
    using namespace qxtest;
    bool ok = SetRegDword(HKEY_CURRENT_USER, key, L"AutoLoad", 1);
    return SetRegString(HKEY_CURRENT_USER, key, L"Path", file) && ok;
}

bool InstallOffice()
{
    bool ok = true;
    for (const wchar_t* version : kVersions)
        ok = WriteAddin(AddinKey(version), SuiteFolder() + L"\\Document Loader\\ZenqoPD.ppa") && ok;
    ok = qxtest::CreateRegKey(HKEY_CURRENT_USER, AddinKey(kVersionWithSubkey) + L"\\Options") && ok;
    return WriteAddin(AddinKey(L"11.0", L"QxOtherAddin"), L"C:\\Qx\\Other.ppa") && ok;
}

void InventoryOffice(std::vector<Trace>* traces)
{
    for (const wchar_t* version : kVersions) {
        std::wstring key = AddinKey(version);
        if (lstrcmpW(version, kVersionWithSubkey) == 0) {
            Trace values = {kOfficeName, L"HKCU\\" + key + L" values",
                            qxtest::RegValueExists(HKEY_CURRENT_USER, key, L"AutoLoad")
                                || qxtest::RegValueExists(HKEY_CURRENT_USER, key, L"Path"),
                            false};
            traces->push_back(values);
            AddKeyTrace(traces, kOfficeName, HKEY_CURRENT_USER, key + L"\\Options", 0, true);
        } else {
            AddKeyTrace(traces, kOfficeName, HKEY_CURRENT_USER, key, 0);
        }
    }
    AddKeyTrace(traces, kOfficeName, HKEY_CURRENT_USER, AddinKey(L"11.0", L"QxOtherAddin"), 0, true);
}

bool InstallEntries()
{
    using namespace qxtest;
    bool ok = SetRegString(HKEY_CURRENT_USER, kEntry, L"DisplayName", L"Zenqo");
    ok = SetRegDword(HKEY_CURRENT_USER, kEntry, L"InstallerGroup", 545) && ok;
    return SetRegString(HKEY_USERS, std::wstring(kDefaultProfile) + kEntry, L"DisplayName", L"Zenqo") && ok;
}

void InventoryEntries(std::vector<Trace>* traces)
{
    AddKeyTrace(traces, kEntriesName, HKEY_CURRENT_USER, kEntry, 0);
    Trace profile = {kEntriesName, std::wstring(L"HKU\\") + kDefaultProfile + kEntry,
                     qxtest::RegKeyExists(HKEY_USERS, std::wstring(kDefaultProfile) + kEntry), false};
    traces->push_back(profile);
}

} // namespace

extern const RigPart kOfficePart = {kOfficeName, InstallOffice, InventoryOffice};
extern const RigPart kClientEntriesPart = {kEntriesName, InstallEntries, InventoryEntries};

} // namespace rig
