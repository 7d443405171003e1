#include "wizard/Detection.h"
#include "filesystem/InstallRecords.h"
#include "filesystem/Locations.h"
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

// Which folders of a location are classified, and how.
enum LocationPlan {
    BrandVersions,          // location\ZENQO in mode 0
    LocationThenBrand,      // location in mode 2, then location\ZENQO in mode 0
    BrandThenNestedBrand,   // location\ZENQO in mode 2, then location\ZENQO\ZENQO in mode 0
};

void ClassifyLocation(CUnInstallDlg* dlg, const wchar_t* location, LocationContents* record, LocationPlan plan)
{
    if (!location[0])
        return;
    wchar_t brand[kPathChars];
    if (!JoinLocation(brand, kPathChars, location, kBrand))
        return;
    switch (plan) {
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

// The product locations in the order detection takes them: the lookup (none
// where the previous lookup filled several buffers), the buffer it leaves the
// location in, the record and what is classified.
struct DetectedLocation {
    void (*find)(CUnInstallDlg* dlg);
    wchar_t (CUnInstallDlg::*buffer)[kPathChars];
    LocationContents CUnInstallDlg::*record;
    LocationPlan plan;
};

const DetectedLocation kDetectedLocations[] = {
    {FindLocalAppDataFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::localAppDataContents, BrandThenNestedBrand},
    {FindActiveXCacheFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::activeXCacheContents, BrandVersions},
    {FindNavigatorPluginFolders, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::navigatorPluginContents1, BrandVersions},
    {NULL, &CUnInstallDlg::folderBuf2, &CUnInstallDlg::navigatorPluginContents2, BrandVersions},
    {NULL, &CUnInstallDlg::folderBuf3, &CUnInstallDlg::navigatorPluginContents3, BrandVersions},
    {FindNetscape6PluginFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::netscape6PluginContents, BrandVersions},
    {FindNetscapeLatestPluginFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::netscapePluginContents,
     BrandVersions},
    {FindSystemDriveRoot, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::systemDriveContents, BrandVersions},
    {FindProgramFilesFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::programFilesContents, BrandThenNestedBrand},
    {FindMozillaPluginFolders, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::mozillaPluginContents1, LocationThenBrand},
    {NULL, &CUnInstallDlg::folderBuf2, &CUnInstallDlg::mozillaPluginContents2, LocationThenBrand},
    {NULL, &CUnInstallDlg::folderBuf3, &CUnInstallDlg::mozillaPluginContents3, LocationThenBrand},
    {FindCommonAppDataFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::commonAppDataContents, BrandThenNestedBrand},
    {FindChromePluginFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::chromePluginContents, LocationThenBrand},
    {FindMeetingClientFolder, &CUnInstallDlg::folderBuf1, &CUnInstallDlg::meetingClientContents, LocationThenBrand},
};

// Reads a short decimal flag (at most 16 bytes) and tells whether it is nonzero.
BOOL ReadNonzeroFlag(HKEY key, const wchar_t* name)
{
    wchar_t text[kFlagBytes / sizeof(wchar_t) + 1];
    return ReadRegText(key, name, text, ArraySize(text), RegAnyType, TooLongIsMissing) == RegTextFitted
        && _wtoi(text) != 0;
}

// The fifteen product location records, in declaration order.
int ProductLocationRecords(CUnInstallDlg* dlg, LocationContents** records)
{
    LocationContents* all[] = {
        &dlg->activeXCacheContents, &dlg->navigatorPluginContents1, &dlg->navigatorPluginContents2,
        &dlg->navigatorPluginContents3, &dlg->netscape6PluginContents, &dlg->netscapePluginContents,
        &dlg->systemDriveContents, &dlg->programFilesContents, &dlg->mozillaPluginContents1,
        &dlg->mozillaPluginContents2, &dlg->mozillaPluginContents3, &dlg->chromePluginContents,
        &dlg->meetingClientContents, &dlg->commonAppDataContents, &dlg->localAppDataContents,
    };
    for (int i = 0; i < ArraySize(all); ++i)
        records[i] = all[i];
    return ArraySize(all);
}

const int kProductLocationCount = 15;

// TRUE when a flag (picked by its offset in LocationContents) is set in any
// product location record or in any install location that has a path.
BOOL AnyLocationHas(CUnInstallDlg* dlg, BOOL LocationContents::*flag)
{
    LocationContents* records[kProductLocationCount];
    int count = ProductLocationRecords(dlg, records);
    for (int i = 0; i < count; ++i) {
        if (records[i]->*flag)
            return TRUE;
    }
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
    DWORD attributes = folder ? GetFileAttributesW(folder) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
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
            if (wcsstr(name, L"Document Suite")) {
                if (ClassifyProductLocation(subfolder, record, ClassifyHoldsFile))
                    record->hasDocumentSuite = TRUE;
            } else if (wcsstr(name, L"Productivity Tools")) {
                if (ClassifyProductLocation(subfolder, record, ClassifyHoldsFile))
                    record->hasProductivityTools = TRUE;
            }
            continue;
        }
        BOOL* flag = NULL;
        if (wcsstr(name, kAgentRecordName))
            flag = &record->has319;
        else if (wcsstr(name, kStayingMeetingRecordName))
            flag = &record->has350;
        else if (wcsstr(name, L"Document Suite"))
            flag = &record->hasDocumentSuite;
        else if (wcsstr(name, L"Productivity Tools"))
            flag = &record->hasProductivityTools;
        if (!flag && wcsstr(name, L"500") && IsNbrPlayerInstalled())
            nbrPlayerFound = TRUE;   // the player's folder is not looked into
        else if (ClassifyProductLocation(subfolder, record, ClassifyHoldsFile))
            *(flag ? flag : &record->hasOtherContent) = TRUE;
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
    for (int i = 0; i < ArraySize(kDetectedLocations); ++i) {
        const DetectedLocation& step = kDetectedLocations[i];
        if (step.find)
            step.find(dlg);
        ClassifyLocation(dlg, dlg->*step.buffer, &(dlg->*step.record), step.plan);
    }
}

BOOL IsMeetingAppInstalled(CUnInstallDlg* dlg)
{
    return AnyLocationHas(dlg, &LocationContents::hasOtherContent);
}

BOOL IsRemoteAccessInstalled(CUnInstallDlg* dlg)
{
    CRegKey ra;
    if (RegOpenKey32View(KEY_QUERY_VALUE, HKEY_LOCAL_MACHINE, kRaKey, ra.Receive()) == ERROR_SUCCESS
        && ReadNonzeroFlag(ra.Get(), L"ISRQ"))
        return TRUE;
    CRegKey general;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kRaGeneralKey, general.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return AnyLocationHas(dlg, &LocationContents::has319);
}

BOOL IsSmtInstalled()
{
    CRegKey general;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kRaGeneralKey, general.Receive()) != ERROR_SUCCESS)
        return FALSE;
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
    return RegQueryValueExW(key.Get(), L"Installed", NULL, &type, value, &bytes) == ERROR_SUCCESS;
}
