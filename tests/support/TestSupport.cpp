/*
 * Gives the tests plain functions over the Windows API for files, the registry, child processes,
 * services and links. Failures come back as false, an empty result or nothing at all, so a test
 * has to check the outcome that matters to it. Scratch folders and background processes are
 * cleaned up by their destructors, while registry entries, services and links stay until a test
 * removes them. Several helpers lean on Wine: its per-program version setting, its restart
 * program, and Linux programs that make links where the Windows way fails. Those run unattended,
 * so their effect is polled for.
 */
#include "TestSupport.h"
#include <winioctl.h>
#include <shlobj.h>
#include <stdio.h>
#include <wctype.h>

namespace qxtest {

std::wstring TestBinDir()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring full(path, length);
    size_t slash = full.find_last_of(L'\\');
    // The result has no trailing backslash: "C:\bin\tests.exe" gives "C:\bin".
    return slash == std::wstring::npos ? full : full.substr(0, slash);
}

std::wstring TestBinFile(const std::wstring& name)
{
    return TestBinDir() + L"\\" + name;
}

// ---- files ------------------------------------------------------------------

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolders(const std::wstring& path)
{
    // An empty path counts as made, which lets callers pass whatever stands before the last
    // backslash.
    if (path.empty() || FolderExists(path))
        return true;
    size_t slash = path.find_last_of(L'\\');
    // Parents are made first, down from the drive. For "C:\qxt\a" the backslash at 6 leads to
    // "C:\qxt", whose own backslash at 2 ends the recursion before the bare "C:". A parent's
    // failure is not looked at here, since the creation below then fails as well.
    if (slash != std::wstring::npos && slash > 2)
        MakeFolders(path.substr(0, slash));
    // A folder that appeared since the check above, made by another process for instance, counts
    // as success.
    return CreateDirectoryW(path.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteTextFile(const std::wstring& path, const std::string& text)
{
    size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        MakeFolders(path.substr(0, slash));
    // An existing file is emptied first, and the share mode of 0 keeps others from opening it
    // until the text is complete.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
    CloseHandle(file);
    // A write cut short counts as a failure.
    return ok && written == text.size();
}

std::string ReadTextFile(const std::wstring& path)
{
    // Sharing everything lets the file be read while another process still has it open for
    // writing. A missing file and an empty one both give an empty string, so a caller who must
    // tell them apart asks FileExists.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, NULL) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

void RemoveTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A read-only attribute would make the deletion fail. The tests below use the attributes read
    // before this reset.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A folder that is a link is removed as itself and not entered. Otherwise the recursion would
    // empty the folder it points to.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = entry.cFileName;
                // These two entries name the folder itself and its parent; following them would
                // take the deletion out of this tree.
                if (name != L"." && name != L"..")
                    RemoveTree(path + L"\\" + name);
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
    }
    // Succeeds only on an empty folder, so whatever could not be deleted inside keeps its parents
    // in place too.
    RemoveDirectoryW(path.c_str());
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to)
{
    size_t slash = to.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        MakeFolders(to.substr(0, slash));
    // FALSE lets the copy replace an existing file.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

ScratchFolder::ScratchFolder(const std::wstring& name)
{
    static LONG counter = 0;
    wchar_t suffix[32];
    // The process id separates test programs running side by side, the counter the folders within
    // one of them, as in "C:\qxt\asversion-1234-1". The interlocked increment keeps the numbers
    // distinct between threads.
    swprintf(suffix, 32, L"-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    path = L"C:\\qxt\\" + name + suffix;
    // Process ids are reused, so a folder left by a run that was cut off may bear the same name.
    // It is cleared so that the test starts empty.
    RemoveTree(path);
    MakeFolders(path);
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(path);
}

std::wstring ShortPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    // A length of MAX_PATH or more is the size the call would have needed, not the length of a
    // result. The long path then stands in, as it does when the call fails.
    if (length == 0 || length >= MAX_PATH)
        return path;
    return std::wstring(buffer, length);
}

std::wstring ToUpperAscii(std::wstring text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // Just a to z are changed, whatever the locale, so an accented letter keeps its case.
        if (text[i] >= L'a' && text[i] <= L'z')
            text[i] = static_cast<wchar_t>(text[i] - L'a' + L'A');
    }
    return text;
}

std::wstring FromUtf8(const std::string& text)
{
    // The first call measures, the second converts. With the length given explicitly no terminator
    // is counted, and NULs inside the text survive. Empty text measures as 0 and skips the second
    // call.
    int chars = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0);
    std::wstring out(chars, L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], chars);
    return out;
}

std::string ToUtf8(const std::wstring& text)
{
    // Measured and converted in two calls, as in FromUtf8.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string out(bytes, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], bytes, NULL, NULL);
    return out;
}

bool IsBraceGuid(const std::wstring& text)
{
    // 38 characters are two braces, 32 hexadecimal digits and four hyphens.
    if (text.size() != 38 || text[0] != L'{' || text[37] != L'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        // The places are counted with the opening brace at 0, so the first group of eight digits
        // fills 1 to 8 and its hyphen stands at 9.
        bool hyphenPlace = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphenPlace ? text[i] != L'-' : !iswxdigit(text[i]))
            return false;
    }
    return true;
}

// ---- registry -----------------------------------------------------------------

bool SetRegString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                  REGSAM view, DWORD type)
{
    HKEY opened = NULL;
    // A missing key is created along with its parents; an existing one is opened. view picks the
    // 32-bit or 64-bit registry.
    if (RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_SET_VALUE | view, NULL, &opened, NULL) != ERROR_SUCCESS)
        return false;
    // An empty name writes the key's default value. The size is in bytes and includes the
    // terminator: "ab" is stored as 6 bytes.
    LONG result = RegSetValueExW(opened, name.empty() ? NULL : name.c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

bool SetRegDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value, REGSAM view)
{
    HKEY opened = NULL;
    if (RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_SET_VALUE | view, NULL, &opened, NULL) != ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExW(opened, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value));
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

bool CreateRegKey(HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY opened = NULL;
    if (RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_READ | view, NULL, &opened, NULL) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool RegKeyExists(HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool RegValueExists(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    // With no buffers given, the call just answers whether the value exists.
    LONG result = RegQueryValueExW(opened, name.c_str(), NULL, NULL, NULL, NULL);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

std::wstring GetRegString(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view, bool* found)
{
    // found tells a missing value from one that holds an empty string; both return an empty
    // string.
    if (found)
        *found = false;
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return std::wstring();
    DWORD bytes = 0;
    DWORD type = 0;
    std::wstring value;
    if (RegQueryValueExW(opened, name.c_str(), NULL, &type, NULL, &bytes) == ERROR_SUCCESS) {
        // Stored data may lack a terminator or have an odd number of bytes. The two extra zeroed
        // characters end the string in either case: 5 bytes get a buffer of 4 characters, or 8
        // bytes.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, 0);
        if (RegQueryValueExW(opened, name.c_str(), NULL, &type, reinterpret_cast<BYTE*>(&buffer[0]), &bytes)
            == ERROR_SUCCESS) {
            // The copy stops at the first NUL, so of a multi-string value just the first string
            // would come back. GetRegMultiString reads those whole.
            value.assign(&buffer[0]);
            if (found)
                *found = true;
        }
    }
    RegCloseKey(opened);
    return value;
}

std::vector<std::wstring> GetRegMultiString(HKEY root, const std::wstring& key, const std::wstring& name,
                                            REGSAM view)
{
    std::vector<std::wstring> strings;
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return strings;
    DWORD bytes = 0;
    DWORD type = 0;
    if (RegQueryValueExW(opened, name.c_str(), NULL, &type, NULL, &bytes) == ERROR_SUCCESS && bytes > 0) {
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, 0);
        if (RegQueryValueExW(opened, name.c_str(), NULL, &type, reinterpret_cast<BYTE*>(&buffer[0]), &bytes)
            == ERROR_SUCCESS) {
            // The second query has set bytes to the size actually read, so the spare zeros of the
            // buffer are not split into strings.
            size_t chars = bytes / sizeof(wchar_t);
            size_t start = 0;
            // Pairs may hold empty strings (a deletion's empty target): split on every NUL.
            for (size_t i = 0; i < chars; ++i) {
                if (buffer[i] == L'\0') {
                    strings.push_back(std::wstring(&buffer[start], i - start));
                    start = i + 1;
                }
            }
            // The list's closing NUL shows up as an extra empty string, dropped while the count is
            // odd. "a", NUL, "b", NUL, NUL splits into three strings and leaves "a" and "b". "a"
            // with an empty target splits into "a" and two empty strings, and one empty string
            // stays as the partner of "a".
            while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1)
                strings.pop_back();
        }
    }
    RegCloseKey(opened);
    return strings;
}

bool DeleteRegValue(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | view, &opened) != ERROR_SUCCESS)
        return false;
    // A value that was not there gives false, just like one that could not be deleted.
    LONG result = RegDeleteValueW(opened, name.c_str());
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

void DeleteRegTreeIn(HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS)
        return;
    wchar_t name[256];
    for (;;) {
        // Index 0 is asked for each time, because the deletion of a child moves the next one into
        // its place. The call overwrites chars with the name's length, so the buffer size has to
        // be set again for each round.
        DWORD chars = 256;
        if (RegEnumKeyExW(opened, 0, name, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        // A name with an embedded NUL cannot be reached by its string.
        if (chars == 0 || wcslen(name) != chars)
            break;
        std::wstring child = key + L"\\" + name;
        DeleteRegTreeIn(root, child, view);
        // A child that could not be deleted would be found at index 0 again and again, so the loop
        // ends here.
        if (RegKeyExists(root, child, view))
            break;
    }
    // Closed before the deletion, since a deleted key lingers as long as a handle to it is open.
    RegCloseKey(opened);
    typedef LONG(WINAPI * DeleteKeyExFn)(HKEY, LPCWSTR, REGSAM, DWORD);
    // Looked up at run time, as not every Windows has RegDeleteKeyExW. It takes the registry view,
    // which RegDeleteKeyW cannot.
    DeleteKeyExFn deleteKeyEx =
        reinterpret_cast<DeleteKeyExFn>(GetProcAddress(GetModuleHandleW(L"advapi32"), "RegDeleteKeyExW"));
    if (deleteKeyEx)
        deleteKeyEx(root, key.c_str(), view, 0);
    else
        RegDeleteKeyW(root, key.c_str());
}

namespace {

// root\key opened as itself, also when it is a link; NULL when it is not there.
HKEY OpenRegKeyItself(HKEY root, const std::wstring& key, REGSAM access)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), REG_OPTION_OPEN_LINK, access, &opened) != ERROR_SUCCESS)
        return NULL;
    return opened;
}

bool IsLinkKey(HKEY key)
{
    DWORD type = 0, bytes = 0;
    // The type is enough, so no buffer is passed. The key must come from OpenRegKeyItself: an
    // ordinary open follows the link, and the values seen would be those of its target.
    LONG result = RegQueryValueExW(key, L"SymbolicLinkValue", NULL, &type, NULL, &bytes);
    return (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && type == REG_LINK;
}

} // namespace

bool MakeRegLink(HKEY root, const std::wstring& key, const std::wstring& target)
{
    // Made afresh: creating over a link would open what it names.
    if (!DeleteRegLink(root, key))
        return false;
    HKEY link = NULL;
    if (RegCreateKeyExW(root, key.c_str(), 0, NULL, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK, NULL,
                        &link, NULL) != ERROR_SUCCESS)
        return false;
    // The link's target is stored without a terminator.
    LONG result = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                                 static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(link);
    return result == ERROR_SUCCESS;
}

bool RegLinkExists(HKEY root, const std::wstring& key)
{
    // An ordinary key under this name gives false, as does a missing one.
    HKEY opened = OpenRegKeyItself(root, key, KEY_QUERY_VALUE);
    bool link = opened && IsLinkKey(opened);
    if (opened)
        RegCloseKey(opened);
    return link;
}

bool DeleteRegLink(HKEY root, const std::wstring& key)
{
    typedef LONG(NTAPI * NtDeleteKeyFn)(HANDLE);
    // NtDeleteKey works on an open handle, so it removes the very key opened here, the link, and
    // leaves the key it names alone.
    NtDeleteKeyFn deleteKey =
        reinterpret_cast<NtDeleteKeyFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey"));
    HKEY opened = OpenRegKeyItself(root, key, KEY_QUERY_VALUE | DELETE);
    if (opened && IsLinkKey(opened) && deleteKey)
        deleteKey(opened);
    if (opened)
        RegCloseKey(opened);
    // The outcome is judged by looking again. It is true when no link was there to begin with, and
    // also for an ordinary key, which is not deleted.
    return !RegLinkExists(root, key);
}

// ---- processes ------------------------------------------------------------------

std::wstring Quote(const std::wstring& text)
{
    // Quotes inside text are not escaped. That suits paths, since a Windows file name cannot
    // contain one.
    return L"\"" + text + L"\"";
}

ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs, bool captureOutput,
                         const std::wstring& currentDirectory)
{
    ProcessResult result = {false, false, 0, std::string()};
    // The child can use the pipe only if its handles are inheritable, which TRUE makes them.
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), NULL, TRUE};
    HANDLE readEnd = NULL;
    HANDLE writeEnd = NULL;
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    if (captureOutput) {
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return result;
        // The child needs just the write end. With a copy of the read end it would not notice when
        // this side stops reading.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        // Both streams go into one pipe, so output holds normal and error text in the order of
        // their arrival.
        startup.hStdError = writeEnd;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    // CreateProcessW may write into the command line, so it gets a writable copy with its own
    // terminator.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    BOOL started = CreateProcessW(NULL, &line[0], NULL, NULL, captureOutput, CREATE_NO_WINDOW, NULL,
                                  currentDirectory.empty() ? NULL : currentDirectory.c_str(), &startup, &info);
    // This side's copy of the write end is closed whether or not the start succeeded. While it
    // stays open the pipe counts as having a writer, and the peek below could not report the end.
    if (writeEnd)
        CloseHandle(writeEnd);
    if (!started) {
        if (readEnd)
            CloseHandle(readEnd);
        return result;
    }
    result.started = true;
    DWORD begin = GetTickCount();
    if (captureOutput) {
        char buffer[4096];
        for (;;) {
            DWORD available = 0;
            // Peeking first keeps the loop from blocking in ReadFile on a silent child, which
            // would put the timeout out of reach. Reading while the child runs matters as well,
            // because a full pipe would stop it in the middle of its output.
            if (!PeekNamedPipe(readEnd, NULL, 0, NULL, &available, NULL))
                break;  // the writer is gone
            if (available > 0) {
                DWORD read = 0;
                if (!ReadFile(readEnd, buffer, sizeof(buffer), &read, NULL) || read == 0)
                    break;
                result.output.append(buffer, read);
                continue;
            }
            // The wait of 10 ms is also the pause between two peeks. The end of the process is
            // checked besides the end of the pipe, since a grandchild may have inherited the write
            // end and keep it open.
            if (WaitForSingleObject(info.hProcess, 10) == WAIT_OBJECT_0) {
                // Drain what is left.
                while (PeekNamedPipe(readEnd, NULL, 0, NULL, &available, NULL) && available > 0) {
                    DWORD read = 0;
                    if (!ReadFile(readEnd, buffer, sizeof(buffer), &read, NULL) || read == 0)
                        break;
                    result.output.append(buffer, read);
                }
                break;
            }
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 it gives 32 ms.
            if (GetTickCount() - begin > timeoutMs)
                break;
        }
        CloseHandle(readEnd);
    }
    DWORD elapsed = GetTickCount() - begin;
    // Reading the output has used up part of the time: of 1000 ms with 400 gone, 600 are left. A
    // wait of 0 still recognises a process that has just ended.
    DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
    if (WaitForSingleObject(info.hProcess, left) == WAIT_OBJECT_0) {
        result.finished = true;
        GetExitCodeProcess(info.hProcess, &result.exitCode);
    } else {
        // A process out of time is ended, and finished stays false, which tells the caller that
        // exitCode means nothing. Termination completes later than the call returns, hence the
        // wait: until then the program's file cannot be deleted.
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return result;
}

BackgroundProcess::BackgroundProcess() : process(NULL), id(0) {}

BackgroundProcess::~BackgroundProcess()
{
    Kill();
}

bool BackgroundProcess::Start(const std::wstring& commandLine, const std::wstring& currentDirectory)
{
    // The object holds one process at a time, so an earlier one is ended before its handle is
    // replaced.
    Kill();
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!CreateProcessW(NULL, &line[0], NULL, NULL, FALSE, 0, NULL,
                        currentDirectory.empty() ? NULL : currentDirectory.c_str(), &startup, &info))
        return false;
    // The process handle is kept, since waiting, the exit code and Kill depend on it; the thread
    // handle has no further use.
    CloseHandle(info.hThread);
    process = info.hProcess;
    id = info.dwProcessId;
    return true;
}

bool BackgroundProcess::IsRunning() const
{
    return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

bool BackgroundProcess::Wait(DWORD timeoutMs)
{
    // Without a process there is nothing to wait for, which counts as ended.
    return !process || WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
}

DWORD BackgroundProcess::ExitCode() const
{
    // STILL_ACTIVE is returned for a running process and also when there is none, so ask after
    // Wait and before Kill, which drops the handle.
    DWORD code = STILL_ACTIVE;
    if (process)
        GetExitCodeProcess(process, &code);
    return code;
}

void BackgroundProcess::Kill()
{
    if (!process)
        return;
    // A process that has already ended just has its handle closed.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
    // Clearing the handle makes a second Kill harmless, as when the destructor follows an explicit
    // call.
    process = NULL;
    id = 0;
}

HeldLibrary::HeldLibrary(const std::wstring& path) : held(false)
{
    const wchar_t eventName[] = L"QxTestLibraryHeld";
    // A manual-reset event, so the signal is not lost if the helper sets it before the wait
    // begins.
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, eventName);
    if (!ready)
        return;
    // If another process still has an event of this name open, the call above returned that one in
    // whatever state it was. A signal left over from an earlier helper would end the wait too
    // early.
    ResetEvent(ready);
    // held becomes true only when the helper has started and the event was set within 20 seconds.
    // The helper gets the event's name as its last argument.
    held = holder.Start(Quote(TestBinFile(L"dllholder.exe")) + L" " + Quote(path) + L" " + eventName)
           && WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
    CloseHandle(ready);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD begin = GetTickCount();
    for (;;) {
        // Tested before the clock, so the condition is tried at least once even with a timeout of
        // 0, and one already true costs no sleep.
        if (condition())
            return true;
        if (GetTickCount() - begin > timeoutMs)
            return false;
        Sleep(10);
    }
}

// ---- the platform -------------------------------------------------------------

void SetReportedVersion(const std::wstring& exeFileName, const std::wstring& version)
{
    // Wine looks up its settings for a single program here by the file name without a folder, so
    // the version holds for every program of that name.
    std::wstring key = L"Software\\Wine\\AppDefaults\\" + exeFileName;
    if (version.empty())
        DeleteRegValue(HKEY_CURRENT_USER, key, L"Version");
    else
        SetRegString(HKEY_CURRENT_USER, key, L"Version", version);
}

ProcessResult RunHelperAsVersion(const std::wstring& helper, const std::wstring& copyName,
                                 const std::wstring& version, const std::wstring& arguments, DWORD timeoutMs)
{
    ScratchFolder folder(L"asversion");
    // The copy has a file name of its own, so the version applies to it and not to the helper
    // under its usual name.
    std::wstring copy = folder / copyName;
    if (!CopyFileTo(TestBinFile(helper), copy)) {
        ProcessResult failed = {false, false, 0, std::string()};
        return failed;
    }
    // Set before the start, because Wine reads it when the program is loaded.
    SetReportedVersion(copyName, version);
    ProcessResult result = RunProcess(Quote(copy) + L" " + arguments, timeoutMs, true);
    // Removes the whole key of this file name, not just the version. The copy goes with the
    // scratch folder on return, after RunProcess has waited for the process.
    DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\" + copyName);
    return result;
}

static const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";

std::vector<std::wstring> PendingFileRenames()
{
    // The entries alternate between source and target, so 0 and 1 belong together, then 2 and 3. A
    // pair with an empty target is a deletion.
    return GetRegMultiString(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations");
}

void ClearPendingFileRenames()
{
    DeleteRegValue(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations");
}

bool SimulateRestart()
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    ProcessResult result = RunProcess(Quote(std::wstring(system) + L"\\wineboot.exe") + L" -r", 60000);
    // The exit code is not considered: success means that the program ran to its end within the
    // minute.
    return result.started && result.finished;
}

// ---- recorded calls -------------------------------------------------------------

static const wchar_t kCallsKey[] = L"Software\\QxTest\\Calls";

std::vector<RecordedCall> RecordedCalls()
{
    std::vector<RecordedCall> calls;
    for (int n = 1;; ++n) {
        wchar_t name[16];
        // The values are named "0001", "0002" and so on. Reading stops at the first missing
        // number, so the calls come back in the order of their numbers, and those behind a gap are
        // not seen.
        swprintf(name, 16, L"%04d", n);
        bool found = false;
        std::wstring line = GetRegString(HKEY_LOCAL_MACHINE, kCallsKey, name, 0, &found);
        if (!found)
            break;
        std::vector<std::wstring> fields = Split(line, L'|');
        RecordedCall call;
        // A line reads what|module|directory|command line, and fields missing at its end become
        // empty strings.
        call.what = fields.size() > 0 ? fields[0] : L"";
        call.module = fields.size() > 1 ? fields[1] : L"";
        call.directory = fields.size() > 2 ? fields[2] : L"";
        // The command line may itself hold the separator.
        for (size_t f = 3; f < fields.size(); ++f)
            call.commandLine += (f > 3 ? L"|" : L"") + fields[f];
        calls.push_back(call);
    }
    return calls;
}

void ClearRecordedCalls()
{
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kCallsKey);
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::wstring::npos) {
            // The rest after the last separator is added even when it is empty. "a||b" gives three
            // parts and an empty text gives one, so the result is not an empty list.
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// ---- services -------------------------------------------------------------------

bool CreateDriverService(const std::wstring& name, const std::wstring& binaryPath)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return false;
    // Demand start means that the driver is registered but not loaded.
    SC_HANDLE service = CreateServiceW(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binaryPath.c_str(), NULL, NULL,
                                       NULL, NULL, NULL);
    // A service that already exists counts as created, though it keeps its former path. The error
    // code is read before the handles are closed, as those calls may change it.
    bool created = service != NULL || GetLastError() == ERROR_SERVICE_EXISTS;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return created;
}

bool ServiceExists(const std::wstring& name)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager)
        return false;
    // Asks for few rights, so the check also works without administrator rights. A service that
    // cannot be opened for another reason reads as missing.
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS);
    bool exists = service != NULL;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return exists;
}

void DeleteServiceIfPresent(const std::wstring& name)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return;
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_ALL_ACCESS);
    if (service) {
        // This only marks the service for deletion; it disappears once the last handle to it is
        // closed, so the handle is closed right after.
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

std::wstring ShellFolderPath(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    // S_FALSE, the answer for a known folder that does not exist, gives an empty string as well.
    if (SHGetFolderPathW(NULL, csidl, NULL, 0, path) != S_OK)
        return std::wstring();
    return path;
}

} // namespace qxtest

namespace qxtest {

namespace {

typedef char*(CDECL* UnixFileNameFn)(LPCWSTR);

} // namespace

std::string HostPath(const std::wstring& path)
{
    // Only Wine's kernel32 exports this function. On Windows the lookup fails, and the empty
    // result tells the link helpers that there is no host side.
    UnixFileNameFn unixName = reinterpret_cast<UnixFileNameFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!unixName)
        return std::string();
    char* name = unixName(path.c_str());
    if (!name)
        return std::string();
    std::string result(name);
    // Wine allocates the name on the process heap, and the caller has to free it.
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
    // A junction is set on an empty folder, so one is made first. If link already exists this
    // fails and leaves what is there untouched.
    if (!CreateDirectoryW(link.c_str(), NULL))
        return false;
    // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (folder == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    std::wstring substitute = L"\\??\\" + target;
    // 16 bytes of header precede the two names, each with a terminator. The vector starts zeroed,
    // so the terminators need no writing.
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
    // Offsets and lengths are in bytes, and the lengths leave out the terminators. For the target
    // "C:\a" the substitute name takes 16 bytes, so the print name starts at 18 and takes 8.
    data->printOffset = static_cast<WORD>(data->substituteLength + sizeof(wchar_t));
    data->printLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
    BYTE* paths = &buffer[16];
    memcpy(paths, substitute.c_str(), data->substituteLength);
    memcpy(paths + data->printOffset, target.c_str(), data->printLength);
    // Counts what follows the first 8 bytes: the four name fields, both names and the terminators.
    // For "C:\a" that is 8 + 18 + 8 + 2 = 36, and with the first 8 bytes the call gets 44, the
    // whole buffer.
    data->dataLength = static_cast<WORD>(8 + data->printOffset + data->printLength + sizeof(wchar_t));
    DWORD returned = 0;
    BOOL set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer[0], 8 + data->dataLength, NULL, 0,
                               &returned, NULL);
    CloseHandle(folder);
    // Success of the call is not enough; the folder must also read as a reparse point. The empty
    // folder is removed on failure, because "ln" would otherwise make its link inside it.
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
    // True means that the program was started, not that it succeeded.
    return StartHostCommand(program, line);
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    // The junction is tried first; the host's "ln" is the way out under Wine.
    if (MakeJunction(link, target))
        return true;
    std::string hostLink = HostPath(link);
    std::string hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty())
        return false;
    if (!StartHostCommand(L"/bin/ln", "-s " + Quoted(hostTarget) + " " + Quoted(hostLink)))
        return false;
    // "ln" works on its own after the start, so the link is awaited for up to 10 seconds.
    return WaitUntil([&link]() { return IsReparsePoint(link); }, 10000);
}

void RemoveFolderLink(const std::wstring& link)
{
    // An ordinary folder is left alone, even an empty one.
    if (!IsReparsePoint(link))
        return;
    // On a link to a folder this removes the link and not the contents of its target.
    if (RemoveDirectoryW(link.c_str()))
        return;
    std::string hostLink = HostPath(link);
    if (!hostLink.empty() && StartHostCommand(L"/bin/rm", "-f " + Quoted(hostLink)))
        WaitUntil([&link]() { return !IsReparsePoint(link); }, 10000);
}

bool MakeHostFileLink(const std::wstring& link, const std::wstring& target)
{
    std::string hostLink = HostPath(link);
    std::string hostTarget = HostPath(target);
    // The target must be an existing file, because the link is recognised below by FileExists.
    if (hostLink.empty() || hostTarget.empty() || !FileExists(target))
        return false;
    if (!StartHostCommand(L"/bin/ln", "-s " + Quoted(hostTarget) + " " + Quoted(hostLink)))
        return false;
    return WaitUntil([&link]() { return FileExists(link); }, 10000);
}

void RemoveHostFileLink(const std::wstring& link)
{
    std::string hostLink = HostPath(link);
    // "rm" removes the link and not its target. The path is not checked for being a link, so the
    // caller must pass one. After 10 seconds the wait ends without a report.
    if (!hostLink.empty() && StartHostCommand(L"/bin/rm", "-f " + Quoted(hostLink)))
        WaitUntil([&link]() { return !FileExists(link); }, 10000);
}

} // namespace qxtest
