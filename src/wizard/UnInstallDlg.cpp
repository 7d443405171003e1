/*
 * Gives the removal's shared state its starting values and releases what it owns at the end. The
 * constructor publishes the object in g_pUnInstallDlg, through which steps reach it without a
 * parameter. The destructor frees the queued paths, the install locations and the process handles,
 * then withdraws the pointer.
 */
#include "wizard/UnInstallDlg.h"
#include "filesystem/PrivateFolder.h"
#include "filesystem/ProductLocations.h"
#include "util/HeapText.h"

CUnInstallDlg* g_pUnInstallDlg = NULL;

CUnInstallDlg::CUnInstallDlg()
    : hwnd(NULL),
      progress(0),
      stage(StageStopAgent),
      progressMin(0),
      progressMax(100),
      started(FALSE),
      pluginDllRemoved(FALSE),
      finished(FALSE),
      restartNeeded(FALSE),
      inStep(FALSE),
      meetingAppsFound(FALSE),
      remoteAccessFound(FALSE),
      nbrPlayerFound(FALSE),
      agentPanelUnregPending(TRUE),
      recordFilterMode(RecordFilterNone),
      outlookRecordSeen(FALSE),
      smtInstalled(FALSE),
      hAgentPanelProcess(NULL),
      hAgentAppProcess(NULL)
{
    defaultInstallDir[0] = L'\0';
    folderBuf1[0] = L'\0';
    folderBuf2[0] = L'\0';
    folderBuf3[0] = L'\0';
    ClearProductLocations(this);

    DWORD length = GetModuleFileNameW(NULL, ownModulePath, kPathChars);
    // A length equal to the buffer size means a truncated path, which would not name this
    // program's file; an empty string is kept instead.
    if (length == 0 || length >= static_cast<DWORD>(kPathChars))
        ownModulePath[0] = L'\0';
    g_pUnInstallDlg = this;
}

CUnInstallDlg::~CUnInstallDlg()
{
    for (int i = 0; i < pendingDeletions.GetCount(); ++i)
        FreeHeapText(pendingDeletions.GetAt(i));
    pendingDeletions.Clear();
    for (int i = 0; i < installLocations.GetCount(); ++i) {
        InstallLocation* location = static_cast<InstallLocation*>(installLocations.GetAt(i));
        if (location) {
            // The path is a separate allocation and must go before the record that points to it.
            FreeHeapText(location->path);
            HeapFree(GetProcessHeap(), 0, location);
        }
    }
    installLocations.Clear();
    if (hAgentPanelProcess)
        CloseHandle(hAgentPanelProcess);
    if (hAgentAppProcess)
        CloseHandle(hAgentAppProcess);
    hAgentPanelProcess = NULL;
    hAgentAppProcess = NULL;
    // A run that ended before its last stage leaves no empty private folder.
    heldChain.Release();
    ReleasePrivateFolders(NULL, NULL);
    // The pointer is cleared only if it still names this object; one created later stays
    // published.
    if (g_pUnInstallDlg == this)
        g_pUnInstallDlg = NULL;
}
