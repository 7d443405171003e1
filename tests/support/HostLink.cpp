/*
 * Creates and removes symbolic links by translating Windows paths to Linux paths and starting "ln"
 * or "rm" through CreateProcessW. Both public functions first check the state on the Windows side,
 * then start the program, then poll with WaitUntil, because a successful start does not show that
 * the program has finished. Outside Wine no path can be translated, so making a link fails there
 * before anything is started.
 */
#include "HostLink.h"
#include "TestSupport.h"
#include <windows.h>

namespace qxtest {

namespace {

typedef char*(CDECL* UnixFileNameFn)(LPCWSTR);

// The Linux path of a Windows path, or "" outside Wine.
std::string UnixPath(const std::wstring& path)
{
    // Looked up at run time because only Wine's kernel32 exports this function. A direct import
    // would keep the program from loading on Windows.
    UnixFileNameFn unixName = reinterpret_cast<UnixFileNameFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!unixName)
        return std::string();
    char* name = unixName(path.c_str());
    if (!name)
        return std::string();
    std::string result(name);
    // Wine allocates the name on the process heap, so it is freed there once it has been copied.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Starts a Linux program; Wine runs it without a process handle to wait on.
bool StartHostProgram(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring image = L"\\\\?\\unix" + program;
    for (size_t i = 0; i < image.size(); ++i) {
        if (image[i] == L'/')
            image[i] = L'\\';
    }
    std::wstring commandLine = program + L" " + arguments;
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    if (!CreateProcessW(image.c_str(), &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return false;
    if (process.hProcess) {
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
    }
    if (process.hThread)
        CloseHandle(process.hThread);
    return true;
}

bool IsLink(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

bool MakeHostFolderLink(const std::wstring& link, const std::wstring& target)
{
    std::string unixTarget = UnixPath(target);
    size_t slash = link.find_last_of(L'\\');
    if (unixTarget.empty() || slash == std::wstring::npos)
        return false;
    // "C:" alone would name the drive's current folder, not its root.
    std::string unixParent = UnixPath(link.substr(0, slash == 2 ? 3 : slash));
    if (unixParent.empty())
        return false;
    // A parent that ends in a slash would otherwise give a double slash before the link's name.
    if (!unixParent.empty() && unixParent[unixParent.size() - 1] == '/')
        unixParent.erase(unixParent.size() - 1);
    std::wstring unixLink = Widen(unixParent) + L"/" + link.substr(slash + 1);
    if (!StartHostProgram(L"/bin/ln", L"-s " + Quote(Widen(unixTarget)) + L" " + Quote(unixLink)))
        return false;
    return WaitUntil([&link] { return IsLink(link); }, 10000);
}

bool RemoveHostLink(const std::wstring& link)
{
    // A real file or folder is never handed to "rm". The result is then true only if nothing
    // exists at the path.
    if (!IsLink(link))
        return !PathExists(link);
    std::string unixLink = UnixPath(link);
    if (unixLink.empty() || !StartHostProgram(L"/bin/rm", L"-f " + Quote(Widen(unixLink))))
        return false;
    return WaitUntil([&link] { return !PathExists(link); }, 10000);
}

} // namespace qxtest
