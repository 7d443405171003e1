#include "remoteaccess/AgentComponents.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/TrustedFile.h"
#include "shell/ProgramState.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "wizard/UnInstallDlg.h"
#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>

namespace {

const DWORD kLaunchWaitMs = 3000;
const ULONG kSpoolerLaunchMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_DOENVSUBST;  // 0x340

BOOL IsExistingFile(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts program (a full path) with "-UnRegServer", hidden, in the folder it
// runs from (its own, or its copy's), and waits up to three seconds for it. A
// program that fails the trust check is not started but deleted (or queued).
void LaunchUnregistration(CUnInstallDlg* dlg, const wchar_t* program, const wchar_t* verb, ULONG mask)
{
    CTrustedFile trusted;
    if (!trusted.Acquire(program)) {
        DeleteInstalledFile(dlg, program);
        return;
    }
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.hwnd = GetForegroundWindow();
    info.lpVerb = verb;
    info.lpFile = trusted.RunPath();
    info.lpParameters = L"-UnRegServer";
    info.lpDirectory = trusted.RunFolder();
    info.nShow = SW_HIDE;
    BOOL started = ShellExecuteExW(&info);
    if (started)
        trusted.LogRan(KindProgram, program, L"-UnRegServer");
    CHandleOwner process(started ? info.hProcess : NULL);
    if (process.IsValid())
        WaitForProgramEnd(process.Get(), kLaunchWaitMs);
}

// Calls "DllUnregisterServer" of the DLL at path (inside the caller's COM
// initialisation). A DLL that fails the trust check is not loaded but deleted
// (or queued).
void SelfUnregister(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (IsExistingFile(path) && !CallComponentExport(path, "DllUnregisterServer", FALSE))
        DeleteInstalledFile(dlg, path);
}

} // namespace

void UnregisterAgentComponents(const wchar_t* folder, CUnInstallDlg* dlg)
{
    if (!dlg || !dlg->agentPanelUnregPending)
        return;
    // Balanced only when it succeeded: a thread already in another apartment mode refuses it.
    HRESULT ole = OleInitialize(NULL);
    if (folder && folder[0]) {
        // A path that does not fit is never acted on.
        wchar_t path[MAX_PATH];
        if (JoinPath(path, MAX_PATH, folder, L"RaPanel.exe") && IsExistingFile(path)) {
            LaunchUnregistration(dlg, path, g_bUnattended ? L"runas" : L"open", SEE_MASK_NOCLOSEPROCESS);
            dlg->agentPanelUnregPending = FALSE;
        }
        if (JoinPath(path, MAX_PATH, folder, L"qxasuicom.dll"))
            SelfUnregister(dlg, path);
        if (g_bUnattended) {
            if (JoinPath(path, MAX_PATH, folder, L"ZnqPrintSpooler.exe") && IsExistingFile(path))
                LaunchUnregistration(dlg, path, L"runas", kSpoolerLaunchMask);
            if (JoinPath(path, MAX_PATH, folder, L"raFBDoer.dll"))
                SelfUnregister(dlg, path);
            if (JoinPath(path, MAX_PATH, folder, L"raFBDoerps.dll"))
                SelfUnregister(dlg, path);
        }
    }
    if (SUCCEEDED(ole))
        OleUninitialize();
}
