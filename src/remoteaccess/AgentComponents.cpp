#include "remoteaccess/AgentComponents.h"
#include "shell/ProgramState.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "wizard/UnInstallDlg.h"
#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace {

const DWORD kLaunchWaitMs = 3000;

// Starts program (a full path) with "-UnRegServer", hidden, in folder, and
// waits up to three seconds for it.
void LaunchUnregistration(const wchar_t* program, const wchar_t* folder, const wchar_t* verb, ULONG mask)
{
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.hwnd = GetForegroundWindow();
    info.lpVerb = verb;
    info.lpFile = program;
    info.lpParameters = L"-UnRegServer";
    info.lpDirectory = folder;
    info.nShow = SW_HIDE;
    if (ShellExecuteExW(&info) && info.hProcess) {
        WaitForSingleObject(info.hProcess, kLaunchWaitMs);
        CloseHandle(info.hProcess);
    }
}

void SelfUnregister(const wchar_t* path)
{
    CLibrary library(LoadLibraryW(path));
    if (!library.IsLoaded())
        return;
    typedef HRESULT(STDAPICALLTYPE * RegistrationFn)();
    RegistrationFn unregister =
        reinterpret_cast<RegistrationFn>(GetProcAddress(library.Get(), "DllUnregisterServer"));
    if (unregister)
        unregister();
}

} // namespace

void UnregisterAgentComponents(const wchar_t* folder, CUnInstallDlg* dlg)
{
    if (!dlg || !dlg->agentPanelUnregPending)
        return;
    OleInitialize(NULL);
    if (folder && folder[0]) {
        wchar_t path[MAX_PATH];
        if (BoundedCopy(path, MAX_PATH, folder) && BoundedAppend(path, MAX_PATH, L"\\RaPanel.exe")
            && PathFileExistsW(path)) {
            LaunchUnregistration(path, folder, g_bUnattended ? L"runas" : L"open", SEE_MASK_NOCLOSEPROCESS);
            dlg->agentPanelUnregPending = FALSE;
        }
        if (BoundedCopy(path, MAX_PATH, folder) && BoundedAppend(path, MAX_PATH, L"\\qxasuicom.dll"))
            SelfUnregister(path);
        if (g_bUnattended) {
            if (BoundedCopy(path, MAX_PATH, folder) && BoundedAppend(path, MAX_PATH, L"\\ZnqPrintSpooler.exe")
                && PathFileExistsW(path))
                LaunchUnregistration(path, folder, L"runas",
                                     SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_DOENVSUBST);
            if (BoundedCopy(path, MAX_PATH, folder) && BoundedAppend(path, MAX_PATH, L"\\raFBDoer.dll"))
                SelfUnregister(path);
            if (BoundedCopy(path, MAX_PATH, folder) && BoundedAppend(path, MAX_PATH, L"\\raFBDoerps.dll"))
                SelfUnregister(path);
        }
    }
    OleUninitialize();
}
