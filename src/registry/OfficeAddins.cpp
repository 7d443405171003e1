#include "registry/OfficeAddins.h"
#include "util/BoundedText.h"
#include "util/Owners.h"

namespace {

const int kVersionNameChars = 260;
const int kAddinKeyChars = 512;
const DWORD kEnumerationWindowMs = 20000;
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
    RegDeleteValueW(addin.Get(), L"AutoLoad");
    RegDeleteValueW(addin.Get(), L"Path");
    addin.Close();
    // A plain deletion: a key that holds subkeys stays.
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

} // namespace

int RemoveOfficeAddinValues()
{
    CRegKey office;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOfficeRoot, 0, KEY_ALL_ACCESS, office.Receive()) != ERROR_SUCCESS)
        return 0;
    DWORD begin = GetTickCount();
    for (DWORD index = 0; GetTickCount() - begin <= kEnumerationWindowMs; ++index) {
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
