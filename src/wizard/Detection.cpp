#include "wizard/Detection.h"
#include "filesystem/InstallRecords.h"
#include "filesystem/Locations.h"
#include "filesystem/PathGuards.h"
#include "filesystem/ProductLocations.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/WalkWindow.h"
#include "wizard/UnInstallDlg.h"
#include <stdlib.h>
#include <wchar.h>

namespace {

const int kPatternChars = 256;
const int kSubfolderChars = 512;
const int kFlagBytes = 16;
const int kWdlValueBytes = 260;

const wchar_t* const kBrand = kBrandWordUpper;
const wchar_t kRaKey[] = L"SOFTWARE\\Zenqo\\Config\\RA";
const wchar_t kRaGeneralKey[] = L"SOFTWARE\\Zenqo\\Config\\RA\\General";
const wchar_t kWdlKey[] = L"SOFTWARE\\Orbel Systems, Inc.\\Zenqo WDL";

// Classifies the folders of a location that its row's plan names.
void ClassifyLocation(CUnInstallDlg* dlg, const ProductLocation& row, const wchar_t* location)
{
    LocationContents* record = &(dlg->*row.record);
    wchar_t brand[kPathChars];
    if (!JoinLocation(brand, kPathChars, location, kBrand))
        return;
    switch (row.plan) {
    case BrandVersions:
        dlg->ClassifyProductLocation(brand, record, ClassifyVersionFolders);
        break;
    case LocationThenBrand:
        dlg->ClassifyProductLocation(location, record, ClassifySuiteFolders);
        dlg->ClassifyProductLocation(brand, record, ClassifyVersionFolders);
        break;
    case BrandThenNestedBrand: {
        dlg->ClassifyProductLocation(brand, record, ClassifySuiteFolders);
        wchar_t nested[kPathChars];
        if (JoinLocation(nested, kPathChars, brand, kBrand))
            dlg->ClassifyProductLocation(nested, record, ClassifyVersionFolders);
        break;
    }
    }
}

// The product locations in the order detection takes them.
const LocationStep kDetectionOrder[] = {
    {LocationLocalAppData, ClassifyLocation, ScopeOwnRecord},
    {LocationActiveXCache, ClassifyLocation, ScopeOwnRecord},
    {LocationNavigatorPlugins1, ClassifyLocation, ScopeOwnRecord},
    {LocationNavigatorPlugins2, ClassifyLocation, ScopeOwnRecord},
    {LocationNavigatorPlugins3, ClassifyLocation, ScopeOwnRecord},
    {LocationNetscape6Plugins, ClassifyLocation, ScopeOwnRecord},
    {LocationNetscapePlugins, ClassifyLocation, ScopeOwnRecord},
    {LocationSystemDrive, ClassifyLocation, ScopeOwnRecord},
    {LocationProgramFiles, ClassifyLocation, ScopeOwnRecord},
    {LocationMozillaPlugins1, ClassifyLocation, ScopeOwnRecord},
    {LocationMozillaPlugins2, ClassifyLocation, ScopeOwnRecord},
    {LocationMozillaPlugins3, ClassifyLocation, ScopeOwnRecord},
    {LocationCommonAppData, ClassifyLocation, ScopeOwnRecord},
    {LocationChromePlugins, ClassifyLocation, ScopeOwnRecord},
    {LocationMeetingClient, ClassifyLocation, ScopeOwnRecord},
};

// Reads a short decimal flag (at most 16 bytes) and tells whether it is nonzero.
BOOL ReadNonzeroFlag(HKEY key, const wchar_t* name)
{
    wchar_t text[kFlagBytes / sizeof(wchar_t) + 1];
    return ReadRegText(key, name, text, ArraySize(text), RegAnyType, TooLongIsMissing) == RegTextFitted
        && _wtoi(text) != 0;
}

// TRUE when a flag (picked by its offset in LocationContents) is set in any
// product location record or in any install location that has a path.
BOOL AnyLocationHas(CUnInstallDlg* dlg, BOOL LocationContents::*flag)
{
    if (AnyProductLocationHas(dlg, flag))
        return TRUE;
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        const InstallLocation* location = static_cast<const InstallLocation*>(dlg->installLocations.GetAt(i));
        if (location && location->path && location->contents.*flag)
            return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL CUnInstallDlg::ClassifyProductLocation(const wchar_t* folder, LocationContents* record, int mode)
{
    // A folder that is not there changes nothing.
    if (!IsFolderPath(folder))
        return FALSE;
    // Every location that exists counts as holding suite content.
    record->hasOtherContent = TRUE;

    wchar_t pattern[kPatternChars];
    if (!BoundedCopy(pattern, kPatternChars, folder) || !BoundedAppend(pattern, kPatternChars, L"\\*.*"))
        return FALSE;
    WIN32_FIND_DATAW entry;
    CFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find.IsValid())
        return FALSE;

    BOOL result = FALSE;
    CWalkWindow window;
    do {
        if (window.HasRunOut())
            break;
        const wchar_t* name = entry.cFileName;
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0 || EqualsIgnoreCaseInvariant(name, L"cache"))
            continue;
        BOOL isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (mode == ClassifyHoldsFile) {
            if (isFolder)
                continue;
            result = TRUE;
            break;
        }
        if (!isFolder)
            continue;
        // A subfolder path that does not fit is not looked into.
        wchar_t subfolder[kSubfolderChars];
        if (!JoinPath(subfolder, kSubfolderChars, folder, name))
            continue;
        if (mode == ClassifySuiteFolders) {
            SuiteFolderKind kind = ClassifyToolsFolderName(name);
            if (kind != SuiteFolderOther && ClassifyProductLocation(subfolder, record, ClassifyHoldsFile))
                *ContentsFlagOf(record, kind) = TRUE;
            continue;
        }
        BOOL* flag = ContentsFlagOf(record, ClassifySuiteFolderName(name, TRUE));
        if (!flag)
            nbrPlayerFound = TRUE;   // the player's folder is not looked into
        else if (ClassifyProductLocation(subfolder, record, ClassifyHoldsFile))
            *flag = TRUE;
        if (record->has319 && record->hasOtherContent) {
            result = TRUE;
            break;
        }
    } while (FindNextFileW(find.Get(), &entry));
    return result;
}

void DetectInstalledProducts(CUnInstallDlg* dlg)
{
    CollectInstallLocations(dlg);
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        InstallLocation* location = static_cast<InstallLocation*>(dlg->installLocations.GetAt(i));
        if (location && location->path)
            ClassifyInstallLocation(location->path, dlg, &location->contents);
    }
    TakeLocations(dlg, kDetectionOrder, ArraySize(kDetectionOrder));
}

BOOL IsMeetingAppInstalled(CUnInstallDlg* dlg)
{
    // Classification sets this flag for each product folder that exists, so even an empty one is
    // enough.
    return AnyLocationHas(dlg, &LocationContents::hasOtherContent);
}

BOOL IsRemoteAccessInstalled(CUnInstallDlg* dlg)
{
    CRegKey ra;
    // A nonzero ISRQ settles the answer without looking at any folder.
    if (RegOpenKey32View(KEY_QUERY_VALUE, HKEY_LOCAL_MACHINE, kRaKey, ra.Receive()) == ERROR_SUCCESS
        && ReadNonzeroFlag(ra.Get(), L"ISRQ"))
        return TRUE;
    CRegKey general;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kRaGeneralKey, general.Receive()) != ERROR_SUCCESS)
        return FALSE;
    // The General key alone is not enough: some location must also have a 319 folder that holds a
    // file.
    return AnyLocationHas(dlg, &LocationContents::has319);
}

BOOL IsSmtInstalled()
{
    CRegKey general;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kRaGeneralKey, general.Receive()) != ERROR_SUCCESS)
        return FALSE;
    // A missing value counts as not installed, just as the missing key does.
    return ReadNonzeroFlag(general.Get(), L"ISSMT");
}

BOOL IsWdlInstalled()
{
    CRegKey key;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kWdlKey, key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    BYTE value[kWdlValueBytes];
    DWORD bytes = kWdlValueBytes;
    DWORD type = 0;
    // The value's presence decides, not its content, so a stored 0 also counts as installed. One
    // larger than 260 bytes makes the query fail and gives FALSE.
    return RegQueryValueExW(key.Get(), L"Installed", NULL, &type, value, &bytes) == ERROR_SUCCESS;
}
