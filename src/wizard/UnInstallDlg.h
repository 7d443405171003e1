#pragma once
// The one state object of a normal run: the main dialog's object and the
// shared state of the whole removal. Every removal step receives it or reaches
// it through g_pUnInstallDlg.
#include <windows.h>
#include "filesystem/DeletionLookups.h"
#include "filesystem/HeldChain.h"
#include "filesystem/InstallLocation.h"
#include "filesystem/RemoveArray.h"
#include "registry/InformationHolds.h"
#include "registry/PackedGuid.h"
#include "registry/SidComponentIndex.h"
#include "suitedata/RecordFilter.h"
#include "wizard/SuiteSnapshot.h"

const int kPathChars = MAX_PATH;

// Stage numbers of the removal sequence; 8 and 9 do not exist.
enum RemovalStage {
    StageStopAgent = 0,
    StageAgentFolders = 1,
    StageRegistrations = 2,
    StageMeetingFiles = 3,
    StageMeetingRecords = 4,
    StageAgentRecords = 5,
    StageSuiteRegistry = 6,
    StageAgentLeftovers = 7,
    StageScheduleAtRestart = 10,
    StageDone = 100,
};

// Which direct subkeys a recursive key deletion keeps whole.
enum RegKeepRule {
    NoKeep = 0,
    KeepOutlookAddin = 10,  // a subkey named "OutlookAddin"
    KeepOutlook = 11,       // a subkey named as string 1040 ("outlook")
};

// Timers of the main dialog.
const UINT_PTR kStepTimerId = 1;
const UINT kStepTimerMs = 100;
const UINT_PTR kFinishTimerId = 2;
const UINT kFinishTimerMs = 200;

class CUnInstallDlg {
public:
    CUnInstallDlg();
    virtual ~CUnInstallDlg();

    // Dialog 102 (main page)
    void OnInitDialog();
    void OnCancel();
    void OnUninstall();
    void OnTimer(UINT_PTR timerId);
    void StepRemoval();

    // Installer-driven uninstall of the suite's MSI products; moves the bar.
    void UninstallRelatedMsiProducts();

    // Registry deletion primitives (registry/RegTree.cpp). DeleteRegTree returns
    // 0 when the key is gone because this call deleted it, nonzero when it is
    // still there (-1 kept by the rules, else the error of the open or deletion).
    // A key that informationHolds holds stays, below the tree asked for too.
    LONG DeleteRegTree(HKEY parent, const wchar_t* subKey, int keepDepth, RegKeepRule keepRule);
    void EmptyRegKey(HKEY hKey);

    // Ends the hold on a key that a later stage read (registry/InformationHolds.cpp):
    // what the hold made deletions leave goes now.
    void ReleaseInformationKey(InformationKey key);

    // The suite's registration tables (registry/SuiteRegistrations.cpp).
    void RemoveSuiteRegistrations();
    void RemoveSuiteRegistrationsKeepOutlook();
    void RemoveMeetingRegistrations();
    void RemoveAgentRegistrations();

    // Windows Installer's records of the suite (registry/InstallerRecords.cpp).
    void RemoveSuiteInstallerRecords();
    void RemoveMeetingInstallerRecords();
    void RemoveAgentInstallerRecords();

    // Installed-product detection (wizard/Detection.cpp): classifies one
    // folder into a record in a ClassifyMode; 1 when the walk found what
    // ends it early (a file in mode 1; an agent folder and other content in mode 0).
    BOOL ClassifyProductLocation(const wchar_t* folder, LocationContents* record, int mode);

    // Members in declaration order.
    HWND hwnd;
    int progress;
    unsigned int stage;
    int progressMin;
    int progressMax;
    BOOL started;
    BOOL pluginDllRemoved;
    BOOL finished;
    BOOL restartNeeded;
    BOOL inStep;
    BOOL meetingAppsFound;
    BOOL remoteAccessFound;
    BOOL nbrPlayerFound;
    BOOL agentPanelUnregPending;
    RecordFilter recordFilterMode;
    wchar_t defaultInstallDir[kPathChars];
    wchar_t folderBuf1[kPathChars];
    wchar_t folderBuf2[kPathChars];
    wchar_t folderBuf3[kPathChars];
    CRemoveArray pendingDeletions;     // owned wide strings
    CRemoveArray installLocations;     // owned InstallLocation items
    LocationContents activeXCacheContents;
    LocationContents navigatorPluginContents1;
    LocationContents navigatorPluginContents2;
    LocationContents navigatorPluginContents3;
    LocationContents netscape6PluginContents;
    LocationContents netscapePluginContents;
    LocationContents systemDriveContents;
    LocationContents programFilesContents;
    LocationContents mozillaPluginContents1;
    LocationContents mozillaPluginContents2;
    LocationContents mozillaPluginContents3;
    LocationContents chromePluginContents;
    LocationContents meetingClientContents;
    LocationContents commonAppDataContents;
    wchar_t ownModulePath[kPathChars];
    BOOL outlookRecordSeen;
    BOOL smtInstalled;
    LocationContents localAppDataContents;
    HANDLE hAgentPanelProcess;
    HANDLE hAgentAppProcess;

    // Registry inputs copied when the removal starts.
    CSuiteSnapshot suiteSnapshot;

    // Windows Installer records: the packed product codes met under the
    // suite's upgrade codes in this run, by the installer-driven uninstall or
    // in a machine-wide store (registry/MsiUninstall.cpp,
    // registry/InstallerWalkers.cpp). Only these and the product families'
    // fixed codes count as the suite's clients of a shared component.
    CPackedCodeSet suiteProductCodes;

    // Lookups of the deletion primitives (filesystem/DeletionLookups.h): the
    // paths in pendingDeletions, and the names of the program's own file.
    CPendingDeletionIndex pendingDeletionIndex;
    COwnProgramNames ownProgramNames;
    // The folders the deletion door holds from one deletion to the next
    // (filesystem/FileDeletion.h).
    CHeldChain heldChain;

    // The per-SID product search's reading of the installation data's
    // component keys (registry/SidComponentIndex.h), reset at each stage.
    CSidComponentIndex sidComponentIndex;

    // The keys that later stages read, held from the start of the removal
    // until they have served, so that a removal ended before then leaves them
    // to the next run (registry/InformationHolds.h).
    CInformationHolds informationHolds;

private:
    CUnInstallDlg(const CUnInstallDlg&);
    CUnInstallDlg& operator=(const CUnInstallDlg&);

    void RunStage();
    void StartRemoval();
};

extern CUnInstallDlg* g_pUnInstallDlg;

// Repaints the progress bar (control 1018) at once, also while the thread is busy.
void RepaintProgressBar(CUnInstallDlg* dlg);
