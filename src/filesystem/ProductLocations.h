#pragma once
// The product locations: one row for each of the fifteen location records of
// CUnInstallDlg, with the lookup that finds its location, the buffer the
// lookup leaves it in and what detection classifies there. The constructor,
// detection and stages 1 to 3 walk these rows; each keeps its own order as a
// short list of steps.
#include <windows.h>
#include "filesystem/InstallLocation.h"
#include "wizard/UnInstallDlg.h"

// The rows, in the declaration order of the records.
enum ProductLocationId {
    LocationActiveXCache,
    LocationNavigatorPlugins1,
    LocationNavigatorPlugins2,
    LocationNavigatorPlugins3,
    LocationNetscape6Plugins,
    LocationNetscapePlugins,
    LocationSystemDrive,
    LocationProgramFiles,
    LocationMozillaPlugins1,
    LocationMozillaPlugins2,
    LocationMozillaPlugins3,
    LocationChromePlugins,
    LocationMeetingClient,
    LocationCommonAppData,
    LocationLocalAppData,
    kProductLocationCount
};

// Which folders of a location detection classifies, and how.
enum LocationPlan {
    BrandVersions = 1,      // location\ZENQO in mode 0
    LocationThenBrand,      // location in mode 2, then location\ZENQO in mode 0
    BrandThenNestedBrand,   // location\ZENQO in mode 2, then location\ZENQO\ZENQO in mode 0
};

// Columns: the record, the lookup (rows of one lookup share it: it fills
// folderBuf1 to folderBuf3 at once), the buffer it leaves the location in,
// and detection's plan.
struct ProductLocation {
    LocationContents CUnInstallDlg::*record;
    void (*find)(CUnInstallDlg* dlg);
    wchar_t (CUnInstallDlg::*buffer)[kPathChars];
    LocationPlan plan;
};

const ProductLocation& GetProductLocation(ProductLocationId id);

// What a step does with a location its lookup found (never empty).
typedef void (*LocationAction)(CUnInstallDlg* dlg, const ProductLocation& row, const wchar_t* location);

// Which records decide whether a flagged step is taken.
enum LocationScope {
    ScopeOwnRecord = 1,     // the step's own record
    ScopeWholeLookup,       // any record of the step's lookup; then every location it found is acted on
};

struct LocationStep {
    ProductLocationId location;
    LocationAction action;
    LocationScope scope;
};

// Every step in order: its lookup (once for consecutive steps of the same
// lookup), then its action on the location, when one was found.
void TakeLocations(CUnInstallDlg* dlg, const LocationStep* steps, int count);

// The steps whose records (see LocationScope) have the flag, in order: each
// one's lookup, then its action on what it found.
void TakeFlaggedLocations(CUnInstallDlg* dlg, const LocationStep* steps, int count, BOOL LocationContents::*flag);

// TRUE when the flag is set in any product location record.
BOOL AnyProductLocationHas(const CUnInstallDlg* dlg, BOOL LocationContents::*flag);

// Zeroes every product location record.
void ClearProductLocations(CUnInstallDlg* dlg);
