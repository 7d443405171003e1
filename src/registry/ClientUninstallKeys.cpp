#include "registry/ClientUninstallKeys.h"
#include "shell/Platform.h"
#include "suitedata/UninstallEntryValues.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/WalkWindow.h"

namespace {

const int kProfileNameChars = 256;
const int kProfileKeyChars = 512;

// softwarePath names the opened "Software" key below root, for the log.
void DeleteEntryBelow(HKEY software, HKEY root, REGSAM view, const wchar_t* softwarePath)
{
    LONG result = RegDeleteKeyW(software, kClientUninstallPathBelowSoftware);
    if (result == ERROR_FILE_NOT_FOUND || !IsRemovalLogOpen())
        return;
    wchar_t entry[kProfileKeyChars];
    if (!JoinPath(entry, kProfileKeyChars, softwarePath, kClientUninstallPathBelowSoftware))
        return;
    if (result == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, root, view, entry);
    else if (result == ERROR_ACCESS_DENIED)
        LogRemovalKey(ActionKept, root, view, entry, RuleHoldsSubkeys);
}

} // namespace

void RemovePerUserClientUninstallKeys()
{
    CRegKey software;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, software.Receive()) == ERROR_SUCCESS)
        DeleteEntryBelow(software.Get(), HKEY_CURRENT_USER, 0, L"Software");
    software.Close();

    CWalkWindow window;
    for (DWORD index = 0; !window.HasRunOut(); ++index) {
        wchar_t profile[kProfileNameChars];
        DWORD chars = kProfileNameChars;
        LONG result = RegEnumKeyExW(HKEY_USERS, index, profile, &chars, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        wchar_t path[kProfileKeyChars];
        if (!JoinPath(path, kProfileKeyChars, profile, L"Software"))
            continue;
        CRegKey profileSoftware;
        if (RegOpenKeyExW(HKEY_USERS, path, 0, KEY_ALL_ACCESS, profileSoftware.Receive()) == ERROR_SUCCESS)
            DeleteEntryBelow(profileSoftware.Get(), HKEY_USERS, 0, path);
    }
}

void RemoveClientUninstallKeys()
{
    CRegKey software;
    if (RegOpenKey32View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, L"Software", software.Receive()) == ERROR_SUCCESS)
        DeleteEntryBelow(software.Get(), HKEY_LOCAL_MACHINE, Wow64ViewFlag(KEY_WOW64_32KEY), L"Software");
    software.Close();
    RemovePerUserClientUninstallKeys();
}
