#include "FsTestSupport.h"
#include "wizard/UnInstallDlg.h"
#include <stdio.h>
#include <winioctl.h>

using namespace qxtest;

namespace fstest {

void MakeTree(const std::wstring& root, const std::vector<std::wstring>& entries)
{
    MakeFolders(root);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::wstring& entry = entries[i];
        std::wstring path = root + L"\\" + entry;
        if (!entry.empty() && entry[entry.size() - 1] == L'\\') {
            MakeFolders(path.substr(0, path.size() - 1));
            continue;
        }
        size_t slash = path.find_last_of(L'\\');
        MakeFolders(path.substr(0, slash));
        WriteTextFile(path, "content\r\n");
    }
}

std::vector<std::wstring> Queued(CUnInstallDlg& dlg)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < dlg.pendingDeletions.GetCount(); ++i)
        paths.push_back(static_cast<const wchar_t*>(dlg.pendingDeletions.GetAt(i)));
    return paths;
}

bool SameText(const std::wstring& a, const std::wstring& b)
{
    return ToUpperAscii(a) == ToUpperAscii(b);
}

bool ContainsText(const std::vector<std::wstring>& list, const std::wstring& text)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (SameText(list[i], text))
            return true;
    }
    return false;
}

std::wstring CurrentDirectory()
{
    wchar_t buffer[MAX_PATH] = L"";
    DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

LockedFile::LockedFile(const std::wstring& path) : held(false)
{
    static LONG counter = 0;
    wchar_t name[64];
    swprintf(name, 64, L"QxFsTestLock-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, name);
    if (!ready)
        return;
    if (locker.Start(Quote(TestBinFile(L"filelocker.exe")) + L" " + Quote(path) + L" " + name + L" 120")) {
        HANDLE waits[2] = {ready, locker.Handle()};
        held = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
}

void LockedFile::Release()
{
    locker.Kill();
    held = false;
}

ProbeRun RunProbe(const std::wstring& exePath, const std::vector<std::wstring>& arguments)
{
    ProbeRun run = {false, false, false, std::vector<std::wstring>(), std::string()};
    std::wstring line = Quote(exePath);
    for (size_t i = 0; i < arguments.size(); ++i)
        line += L" " + Quote(arguments[i]);
    ProcessResult result = RunProcess(line, 60000, true);
    run.output = result.output;
    if (!result.started || !result.finished || result.exitCode != 0)
        return run;
    run.ran = true;
    size_t position = 0;
    while (position < result.output.size()) {
        size_t end = result.output.find('\n', position);
        if (end == std::string::npos)
            end = result.output.size();
        std::string text = result.output.substr(position, end - position);
        if (!text.empty() && text[text.size() - 1] == '\r')
            text.erase(text.size() - 1);
        position = end + 1;
        if (text == "win9x=1")
            run.win9x = true;
        else if (text == "restartNeeded=1")
            run.restartNeeded = true;
        else if (text.compare(0, 7, "queued=") == 0)
            run.queued.push_back(std::wstring(text.begin() + 7, text.end()));
    }
    return run;
}


std::vector<std::wstring> PendingDeletes()
{
    std::vector<std::wstring> pairs = PendingFileRenames();
    std::vector<std::wstring> deletes;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        std::wstring source = pairs[i];
        if (source.compare(0, 4, L"\\??\\") == 0)
            source.erase(0, 4);
        if (pairs[i + 1].empty())
            deletes.push_back(source);
        else
            deletes.push_back(source + L" -> " + pairs[i + 1]);
    }
    return deletes;
}

PrefixStateGuard::PrefixStateGuard() : directory(CurrentDirectory())
{
    ClearRecordedCalls();
    ClearPendingFileRenames();
}

PrefixStateGuard::~PrefixStateGuard()
{
    SetCurrentDirectoryW(directory.c_str());
    ClearRecordedCalls();
    ClearPendingFileRenames();
}

} // namespace fstest

namespace fstest {

namespace {

typedef char*(CDECL* UnixFileNameFn)(LPCWSTR);

// The host path of a Windows path under Wine; "" elsewhere.
std::string HostPath(const std::wstring& path)
{
    UnixFileNameFn unixName = reinterpret_cast<UnixFileNameFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!unixName)
        return std::string();
    char* name = unixName(path.c_str());
    if (!name)
        return std::string();
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a host program under Wine. The host process is no Windows process
// that could be waited for: the caller polls for its effect.
bool StartHostCommand(const wchar_t* program, const std::string& arguments)
{
    std::wstring line = std::wstring(program) + L" " + std::wstring(arguments.begin(), arguments.end());
    std::wstring path = std::wstring(L"\\\\?\\unix") + program;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'/')
            path[i] = L'\\';
    }
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(path.c_str(), &buffer[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool IsReparsePoint(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction made through FSCTL_SET_REPARSE_POINT (Windows).
bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), NULL))
        return false;
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (folder == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    std::wstring substitute = L"\\??\\" + target;
    std::vector<BYTE> buffer(16 + (substitute.size() + target.size() + 2) * sizeof(wchar_t));
    struct MountPointData {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset;
        WORD substituteLength;
        WORD printOffset;
        WORD printLength;
    };
    MountPointData* data = reinterpret_cast<MountPointData*>(&buffer[0]);
    data->tag = IO_REPARSE_TAG_MOUNT_POINT;
    data->substituteOffset = 0;
    data->substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    data->printOffset = static_cast<WORD>(data->substituteLength + sizeof(wchar_t));
    data->printLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
    BYTE* paths = &buffer[16];
    memcpy(paths, substitute.c_str(), data->substituteLength);
    memcpy(paths + data->printOffset, target.c_str(), data->printLength);
    data->dataLength = static_cast<WORD>(8 + data->printOffset + data->printLength + sizeof(wchar_t));
    DWORD returned = 0;
    BOOL set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer[0], 8 + data->dataLength, NULL, 0,
                               &returned, NULL);
    CloseHandle(folder);
    if (!set || !IsReparsePoint(link)) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

} // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    if (MakeJunction(link, target))
        return true;
    std::string hostLink = HostPath(link);
    std::string hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty())
        return false;
    if (!StartHostCommand(L"/bin/ln", "-s " + Quoted(hostTarget) + " " + Quoted(hostLink)))
        return false;
    return WaitUntil([&link]() { return IsReparsePoint(link); }, 10000);
}

bool MakeHostFileLink(const std::wstring& link, const std::wstring& target)
{
    std::string hostLink = HostPath(link);
    std::string hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty() || !FileExists(target))
        return false;
    if (!StartHostCommand(L"/bin/ln", "-s " + Quoted(hostTarget) + " " + Quoted(hostLink)))
        return false;
    return WaitUntil([&link]() { return FileExists(link); }, 10000);
}

void RemoveHostFileLink(const std::wstring& link)
{
    std::string hostLink = HostPath(link);
    if (!hostLink.empty() && StartHostCommand(L"/bin/rm", "-f " + Quoted(hostLink)))
        WaitUntil([&link]() { return !FileExists(link); }, 10000);
}

void RemoveFolderLink(const std::wstring& link)
{
    if (!IsReparsePoint(link))
        return;
    if (RemoveDirectoryW(link.c_str()))
        return;
    std::string hostLink = HostPath(link);
    if (!hostLink.empty() && StartHostCommand(L"/bin/rm", "-f " + Quoted(hostLink)))
        WaitUntil([&link]() { return !IsReparsePoint(link); }, 10000);
}

} // namespace fstest
