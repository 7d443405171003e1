#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/PathGuards.h"
#include "filesystem/TrustedFile.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include <objbase.h>

namespace {

BOOL IsQxasWlLibrary(const wchar_t* path)
{
    const wchar_t* lastBackslash = wcsrchr(path, L'\\');
    return lastBackslash && EqualsIgnoreCaseInvariant(lastBackslash + 1, L"QXASWL.DLL");
}

} // namespace

BOOL CallComponentExport(const wchar_t* path, const char* exportName, BOOL insideCom)
{
    CTrustedFile trusted;
    if (!path || !trusted.Acquire(path))
        return FALSE;
    // Declared after the file: the library goes first, then the current
    // directory comes back, then the copy goes.
    CRunFolderScope folder(trusted.RunFolder());
    if (!folder.Entered())
        return TRUE;
    // A copy whose imports lay beside the original does not load: nothing
    // from there is looked for.
    CLibrary library(trusted.Load());
    if (!library.IsLoaded())
        return TRUE;
    typedef HRESULT(STDAPICALLTYPE * ExportFn)();
    ExportFn call = reinterpret_cast<ExportFn>(GetProcAddress(library.Get(), exportName));
    if (!call)
        return TRUE;
    wchar_t detail[64];
    MultiByteToWideChar(CP_ACP, 0, exportName, -1, detail, ArraySize(detail));
    detail[ArraySize(detail) - 1] = L'\0';
    // Only a successful initialisation (S_OK or S_FALSE) is balanced.
    HRESULT initialised = insideCom ? CoInitialize(NULL) : E_FAIL;
    trusted.LogRan(KindFile, path, detail);
    call();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return TRUE;
}

void UnregisterComServer(const wchar_t* path)
{
    CallComponentExport(path, "DllUnregisterServer", TRUE);
}

BOOL UnregisterInstalledFile(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!path)
        return FALSE;
    if (IsOwnProgramFile(dlg, path))
        return TRUE;
    if (MatchesSelfRegisteringComponent(path))
        UnregisterComServer(path);
    if (IsQxasWlLibrary(path))
        CallComponentExport(path, "WLUnRegister", FALSE);
    return FALSE;
}
