#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include <objbase.h>

namespace {

const int kComponentPathChars = 500;

// Makes the folder of a component the current directory for as long as it
// lives, and puts the previous one back afterwards: a folder held as the
// current directory could not be removed later.
class CComponentFolderScope {
public:
    explicit CComponentFolderScope(const wchar_t* componentPath) : restore(FALSE)
    {
        DWORD length = GetCurrentDirectoryW(MAX_PATH, previous);
        restore = length > 0 && length < MAX_PATH;
        wchar_t folder[kComponentPathChars];
        BoundedCopy(folder, kComponentPathChars, componentPath);
        CutAtLastBackslash(folder);
        SetCurrentDirectoryW(folder);
    }
    ~CComponentFolderScope()
    {
        if (restore)
            SetCurrentDirectoryW(previous);
    }
private:
    CComponentFolderScope(const CComponentFolderScope&);
    CComponentFolderScope& operator=(const CComponentFolderScope&);
    wchar_t previous[MAX_PATH];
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
    CLibrary library(LoadLibraryW(path));
    if (!library.IsLoaded())
        return;
    typedef HRESULT(STDAPICALLTYPE * RegistrationFn)();
    RegistrationFn unregister =
        reinterpret_cast<RegistrationFn>(GetProcAddress(library.Get(), "DllUnregisterServer"));
    if (unregister) {
        CoInitialize(NULL);
        unregister();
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
        CLibrary library(LoadLibraryW(path));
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
