#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/PathGuards.h"
#include "filesystem/TrustedFile.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include <objbase.h>
#include <shlwapi.h>

namespace {

const int kComponentPathChars = 500;

// Makes the folder of a component the current directory for as long as it
// lives, so that the component's neighbours load from there, and puts the
// previous one back afterwards: a folder held as the current directory could
// not be removed later. A path that is relative, cut, or names no folder is
// not acted on: Entered() is then FALSE and the component must not be loaded.
class CComponentFolderScope {
public:
    explicit CComponentFolderScope(const wchar_t* componentPath) : entered(FALSE), restore(FALSE)
    {
        // A relative path would load whatever the search path offers.
        if (!componentPath || PathIsRelativeW(componentPath))
            return;
        wchar_t folder[kComponentPathChars];
        if (!BoundedCopy(folder, kComponentPathChars, componentPath) || !CutAtLastBackslash(folder) || !folder[0])
            return;
        DWORD length = GetCurrentDirectoryW(MAX_PATH, previous);
        restore = length > 0 && length < MAX_PATH;
        entered = SetCurrentDirectoryW(folder);
    }
    ~CComponentFolderScope()
    {
        if (entered && restore)
            SetCurrentDirectoryW(previous);
    }
    BOOL Entered() const { return entered; }
private:
    CComponentFolderScope(const CComponentFolderScope&);
    CComponentFolderScope& operator=(const CComponentFolderScope&);
    wchar_t previous[MAX_PATH];
    BOOL entered;
    BOOL restore;
};

BOOL IsQxasWlLibrary(const wchar_t* path)
{
    const wchar_t* lastBackslash = wcsrchr(path, L'\\');
    return lastBackslash && EqualsIgnoreCaseInvariant(lastBackslash + 1, L"QXASWL.DLL");
}

// Loads a trusted component from its own folder and calls its export without
// arguments, inside COM initialisation when asked. A component that fails the
// trust check never runs; the deletion that follows deletes or queues it.
void CallUnregistrationExport(const wchar_t* path, const char* exportName, BOOL insideCom)
{
    CTrustedFile trusted;
    if (!trusted.Acquire(path))
        return;
    CComponentFolderScope folder(path);
    if (!folder.Entered())
        return;
    CLibrary library(LoadLibraryW(path));
    if (!library.IsLoaded())
        return;
    typedef HRESULT(STDAPICALLTYPE * ExportFn)();
    ExportFn unregister = reinterpret_cast<ExportFn>(GetProcAddress(library.Get(), exportName));
    if (!unregister)
        return;
    // Only a successful initialisation (S_OK or S_FALSE) is balanced.
    HRESULT initialised = insideCom ? CoInitialize(NULL) : E_FAIL;
    unregister();
    if (SUCCEEDED(initialised))
        CoUninitialize();
}

} // namespace

void UnregisterComServer(const wchar_t* path)
{
    if (path)
        CallUnregistrationExport(path, "DllUnregisterServer", TRUE);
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
        CallUnregistrationExport(path, "WLUnRegister", FALSE);
    return FALSE;
}
