#include "FsTestSupport.h"
#include "filesystem/FolderRule.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <map>
#include <sddl.h>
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

} // namespace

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

namespace {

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

bool StartHostProgram(const wchar_t* program, const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i)
        line += (i ? " " : "") + Quoted(arguments[i]);
    return StartHostCommand(program, line);
}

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

namespace fstest {

namespace {

std::map<std::wstring, std::wstring> g_supplied;
ObjectDescriptorQuery g_previousQuery = NULL;
const wchar_t kAdministratorsOnly[] = L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

std::wstring RunningUserSid()
{
    RunningToken token;
    wchar_t* text = NULL;
    if (!ReadRunningToken(&token) || !token.User() || !ConvertSidToStringSidW(token.User(), &text))
        return L"";
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// "U" alone in an owner or an entry's SID field becomes the running user.
std::wstring WithRunningUser(const std::wstring& sddl)
{
    std::wstring result;
    for (size_t i = 0; i < sddl.size(); ++i) {
        bool ownerField = sddl[i] == L'U' && i >= 2 && sddl.compare(i - 2, 2, L"O:") == 0;
        bool entryField = sddl[i] == L'U' && i >= 1 && sddl[i - 1] == L';' && i + 1 < sddl.size()
                          && sddl[i + 1] == L')';
        result += ownerField || entryField ? RunningUserSid() : std::wstring(1, sddl[i]);
    }
    return result;
}

BOOL SuppliedDescriptor(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor)
{
    std::map<std::wstring, std::wstring>::const_iterator found = g_supplied.find(qxtest::ToUpperAscii(path));
    std::wstring sddl = found != g_supplied.end() ? found->second : kAdministratorsOnly;
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(WithRunningUser(sddl).c_str(), SDDL_REVISION_1,
                                                                descriptor, NULL);
}

} // namespace

SuppliedDescriptors::SuppliedDescriptors()
{
    g_supplied.clear();
    g_previousQuery = ReplaceObjectDescriptorQuery(SuppliedDescriptor);
}

SuppliedDescriptors::~SuppliedDescriptors()
{
    ReplaceObjectDescriptorQuery(g_previousQuery);
    g_supplied.clear();
}

void SuppliedDescriptors::Set(const std::wstring& path, const std::wstring& sddl)
{
    g_supplied[qxtest::ToUpperAscii(path)] = sddl;
}

void SuppliedDescriptors::WritableByOthers(const std::wstring& path)
{
    Set(path, L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;AU)");
}

void SuppliedDescriptors::OwnedByAnotherUser(const std::wstring& path)
{
    Set(path, L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;BA)(A;;FA;;;SY)");
}

} // namespace fstest

namespace fstest {

std::string LoggedDuring(const std::function<void()>& run)
{
    ScratchFolder folder(L"log");
    const std::wstring log = folder / L"removal.log";
    SetEnvironmentVariableW(L"QXCLIUN_LOG", log.c_str());
    OpenRemovalLog();
    run();
    CloseRemovalLog();
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
    return ReadTextFile(log);
}

bool LogHas(const std::string& log, const char* action, const std::wstring& what, const wchar_t* detail)
{
    std::string line = std::string("\t") + action + "\t";
    std::string subject = ToUtf8(ToUpperAscii(what));
    std::string tail = detail ? "\t" + ToUtf8(detail) + "\r\n" : "";
    std::string upper = ToUtf8(ToUpperAscii(FromUtf8(log)));
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        size_t kind = log.find('\t', at + line.size());
        size_t end = log.find("\r\n", at);
        if (kind == std::string::npos || end == std::string::npos)
            continue;
        size_t start = kind + 1;
        if (upper.compare(start, subject.size(), subject) != 0)
            continue;
        size_t after = start + subject.size();
        if (detail ? log.compare(after, tail.size(), tail) == 0 : (after == end || log[after] == '\t'))
            return true;
    }
    return false;
}

} // namespace fstest
