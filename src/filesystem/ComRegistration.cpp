#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/PathGuards.h"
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

} // namespace

void UnregisterComServer(const wchar_t* path)
{
    if (!path)
        return;
    CComponentFolderScope folder(path);
    if (!folder.Entered())
        return;
    CLibrary library(LoadLibraryW(path));
    if (!library.IsLoaded())
        return;
    typedef HRESULT(STDAPICALLTYPE * RegistrationFn)();
    RegistrationFn unregister =
        reinterpret_cast<RegistrationFn>(GetProcAddress(library.Get(), "DllUnregisterServer"));
    if (unregister) {
        // Only a successful initialisation (S_OK or S_FALSE) is balanced.
        HRESULT initialised = CoInitialize(NULL);
        unregister();
        if (SUCCEEDED(initialised))
            CoUninitialize();
    }
}

BOOL UnregisterInstalledFile(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!path)
        return FALSE;
    if (IsOwnProgramFile(dlg, path))
        return TRUE;
    if (MatchesSelfRegisteringComponent(path))
        UnregisterComServer(path);
    if (IsQxasWlLibrary(path)) {
        CComponentFolderScope folder(path);
        CLibrary library(folder.Entered() ? LoadLibraryW(path) : NULL);
        if (library.IsLoaded()) {
            typedef void(WINAPI * WlUnregisterFn)();
            WlUnregisterFn wlUnregister =
                reinterpret_cast<WlUnregisterFn>(GetProcAddress(library.Get(), "WLUnRegister"));
            if (wlUnregister)
                wlUnregister();
        }
    }
    return FALSE;
}
