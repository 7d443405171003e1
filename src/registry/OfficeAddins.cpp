#include "registry/OfficeAddins.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/WalkWindow.h"

namespace {

const int kVersionNameChars = 260;
const int kAddinKeyChars = 512;
const wchar_t kOfficeRoot[] = L"Software\\Microsoft\\Office";
const wchar_t kAddinBelowVersion[] = L"\\PowerPoint\\AddIns\\ZenqoPD";

void RemoveAddinOfVersion(const wchar_t* version)
{
    wchar_t path[kAddinKeyChars];
    if (!JoinPath(path, kAddinKeyChars, kOfficeRoot, version) || !BoundedAppend(path, kAddinKeyChars, kAddinBelowVersion))
        return;
    CRegKey addin;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, addin.Receive()) != ERROR_SUCCESS)
        return;
    const wchar_t* values[] = {L"AutoLoad", L"Path"};
    for (const wchar_t* value : values) {
        if (RegDeleteValueW(addin.Get(), value) == ERROR_SUCCESS)
            LogRemovalValue(ActionRemoved, HKEY_CURRENT_USER, 0, path, value);
    }
    addin.Close();
    // A plain deletion: a key that holds subkeys stays.
    LONG result = RegDeleteKeyW(HKEY_CURRENT_USER, path);
    if (result == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, HKEY_CURRENT_USER, 0, path);
    else if (result == ERROR_ACCESS_DENIED)
        LogRemovalKey(ActionKept, HKEY_CURRENT_USER, 0, path, RuleHoldsSubkeys);
}

} // namespace

int RemoveOfficeAddinValues()
{
    CRegKey office;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOfficeRoot, 0, KEY_ALL_ACCESS, office.Receive()) != ERROR_SUCCESS)
        return 0;
    CWalkWindow window;
    for (DWORD index = 0; !window.HasRunOut(); ++index) {
        wchar_t version[kVersionNameChars];
        DWORD chars = kVersionNameChars;
        LONG result = RegEnumKeyExW(office.Get(), index, version, &chars, NULL, NULL, NULL, NULL);
        // A name too long for the buffer is no Office version; the walk goes on.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        RemoveAddinOfVersion(version);
    }
    return 1;
}
