#include "filesystem/ProductLocations.h"
#include "filesystem/Locations.h"
#include "util/Owners.h"

namespace {

#define QX_LOCATION(record, find, buffer, plan) {&CUnInstallDlg::record, find, &CUnInstallDlg::buffer, plan}

// In the order of ProductLocationId.
const ProductLocation kProductLocations[] = {
    QX_LOCATION(activeXCacheContents, FindActiveXCacheFolder, folderBuf1, BrandVersions),
    QX_LOCATION(navigatorPluginContents1, FindNavigatorPluginFolders, folderBuf1, BrandVersions),
    QX_LOCATION(navigatorPluginContents2, FindNavigatorPluginFolders, folderBuf2, BrandVersions),
    QX_LOCATION(navigatorPluginContents3, FindNavigatorPluginFolders, folderBuf3, BrandVersions),
    QX_LOCATION(netscape6PluginContents, FindNetscape6PluginFolder, folderBuf1, BrandVersions),
    QX_LOCATION(netscapePluginContents, FindNetscapeLatestPluginFolder, folderBuf1, BrandVersions),
    QX_LOCATION(systemDriveContents, FindSystemDriveRoot, folderBuf1, BrandVersions),
    QX_LOCATION(programFilesContents, FindProgramFilesFolder, folderBuf1, BrandThenNestedBrand),
    QX_LOCATION(mozillaPluginContents1, FindMozillaPluginFolders, folderBuf1, LocationThenBrand),
    QX_LOCATION(mozillaPluginContents2, FindMozillaPluginFolders, folderBuf2, LocationThenBrand),
    QX_LOCATION(mozillaPluginContents3, FindMozillaPluginFolders, folderBuf3, LocationThenBrand),
    QX_LOCATION(chromePluginContents, FindChromePluginFolder, folderBuf1, LocationThenBrand),
    QX_LOCATION(meetingClientContents, FindMeetingClientFolder, folderBuf1, LocationThenBrand),
    QX_LOCATION(commonAppDataContents, FindCommonAppDataFolder, folderBuf1, BrandThenNestedBrand),
    QX_LOCATION(localAppDataContents, FindLocalAppDataFolder, folderBuf1, BrandThenNestedBrand),
};

#undef QX_LOCATION

static_assert(sizeof(kProductLocations) / sizeof(kProductLocations[0]) == kProductLocationCount,
              "one row for each product location");

void ActOnFound(CUnInstallDlg* dlg, const ProductLocation& row, LocationAction action)
{
    const wchar_t* location = dlg->*row.buffer;
    if (location[0])
        action(dlg, row, location);
}

BOOL LookupHasFlag(const CUnInstallDlg* dlg, const ProductLocation& step, BOOL LocationContents::*flag)
{
    for (int i = 0; i < kProductLocationCount; ++i) {
        if (kProductLocations[i].find == step.find && (dlg->*kProductLocations[i].record).*flag)
            return TRUE;
    }
    return FALSE;
}

} // namespace

const ProductLocation& GetProductLocation(ProductLocationId id)
{
    return kProductLocations[id];
}

void TakeLocations(CUnInstallDlg* dlg, const LocationStep* steps, int count)
{
    for (int i = 0; i < count; ++i) {
        const ProductLocation& row = kProductLocations[steps[i].location];
        if (i == 0 || kProductLocations[steps[i - 1].location].find != row.find)
            row.find(dlg);
        ActOnFound(dlg, row, steps[i].action);
    }
}

void TakeFlaggedLocations(CUnInstallDlg* dlg, const LocationStep* steps, int count, BOOL LocationContents::*flag)
{
    for (int i = 0; i < count; ++i) {
        const ProductLocation& step = kProductLocations[steps[i].location];
        if (steps[i].scope == ScopeOwnRecord) {
            if (!((dlg->*step.record).*flag))
                continue;
            step.find(dlg);
            ActOnFound(dlg, step, steps[i].action);
            continue;
        }
        if (!LookupHasFlag(dlg, step, flag))
            continue;
        step.find(dlg);
        for (int r = 0; r < kProductLocationCount; ++r) {
            if (kProductLocations[r].find == step.find)
                ActOnFound(dlg, kProductLocations[r], steps[i].action);
        }
    }
}

BOOL AnyProductLocationHas(const CUnInstallDlg* dlg, BOOL LocationContents::*flag)
{
    for (int i = 0; i < kProductLocationCount; ++i) {
        if ((dlg->*kProductLocations[i].record).*flag)
            return TRUE;
    }
    return FALSE;
}

void ClearProductLocations(CUnInstallDlg* dlg)
{
    for (int i = 0; i < kProductLocationCount; ++i)
        ZeroMemory(&(dlg->*kProductLocations[i].record), sizeof(LocationContents));
}
