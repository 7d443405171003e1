/*
 * Reads the state of a Windows machine into one sorted map of identity strings to state strings,
 * so that two runs can be compared as plain text. TakeSnapshot runs the collectors in turn; they
 * share the map through a pointer, and a source that cannot be opened or listed adds little or
 * nothing instead of failing the run. The gathered entries then pass once through IsChurn, which
 * also needs CurrentUserHive to recognise entries below the user's own registry hive. SaveSnapshot
 * and LoadSnapshot carry the map through a UTF-8 file with one tab-separated entry per line.
 */
#include "MachineSnapshot.h"
#include "TestSupport.h"
#include <windows.h>
#include <msi.h>
#include <winspool.h>
#include <sddl.h>
#include <stdio.h>
#include <vector>

namespace inventory {

namespace {

// String values up to this size are kept as text (a Path value fits), longer ones as a digest.
const DWORD kShownStringBytes = 4096;

// Pads to sixteen digits so that digests have one width: 255 gives "00000000000000ff". The buffer
// needs 17 characters with the terminator.
std::wstring Hex64(unsigned long long value)
{
    wchar_t text[20];
    swprintf(text, 20, L"%016llx", value);
    return text;
}

// Mixes each byte in by xor before the multiplication, so the result depends on the order of the
// bytes. The product wraps at 64 bits, which is defined for unsigned types. With size 0 the
// starting value comes back unchanged.
unsigned long long Fnv1a(const BYTE* data, DWORD size)
{
    unsigned long long hash = 1469598103934665603ULL;
    for (DWORD i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Walks depth first and adds an entry for each file and folder below the given one, but none for
// the folder itself. The folder must come without a trailing backslash, because one is added here:
// "C:" becomes the pattern "C:\*". A file's state is its size, so a file shows in a comparison
// when it appears, disappears or changes length.
void WalkFiles(const std::wstring& folder, Snapshot* snapshot)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    // A folder that cannot be listed still has the "dir|" entry that the calling level wrote; just
    // its content is absent.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = entry.cFileName;
        // Following these two entries would make the recursion visit the same folder and its
        // parent again without end.
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*snapshot)[L"dir|" + path] = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? L"link" : L"";
            // A junction or directory link can point back up the tree or to another place, so it
            // is recorded as "link" and not entered. That keeps the recursion finite and avoids
            // listing the target's files twice.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                WalkFiles(path, snapshot);
        } else {
            wchar_t size[32];
            // The high half is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. High 1 and low 5 give "4294967301 bytes".
            swprintf(size, 32, L"%llu bytes",
                     (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
            (*snapshot)[L"file|" + path] = size;
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

// Puts type and stored size in front of every state, so a change of either shows even when the
// readable part stays the same. The string "ab" with its terminator becomes: type 1, 6 bytes:
// "ab".
std::wstring ValueState(DWORD type, const BYTE* data, DWORD size)
{
    wchar_t head[32];
    swprintf(head, 32, L"type %lu, %lu bytes", type, size);
    std::wstring state = head;
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size <= kShownStringBytes) {
        // The length comes from the byte count because registry strings need not end in a null
        // character. An odd last byte is dropped from the text but still counted in the size: 5
        // bytes give two characters.
        std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
        while (!text.empty() && text[text.size() - 1] == L'\0')
            text.erase(text.size() - 1);
        // The quotes make leading and trailing spaces of the value visible in the saved text.
        state += L": \"" + text + L"\"";
    } else if (type == REG_DWORD && size == 4) {
        wchar_t number[32];
        // The size test above guards this read; a REG_DWORD of another size goes to the digest
        // branch.
        swprintf(number, 32, L": %lu", *reinterpret_cast<const DWORD*>(data));
        state += number;
    } else {
        // Binary data, string lists, long strings and the other types end here, so a change in
        // them is seen without storing the data itself.
        state += L", digest " + Hex64(Fnv1a(data, size));
    }
    return state;
}

// Records the key first and then its values and subkeys, so a key whose details cannot be queried
// still has an entry. The caller keeps ownership of the handle. The path is only used to build
// identities; subkeys are opened relative to the handle.
void WalkKey(HKEY key, const std::wstring& path, Snapshot* snapshot)
{
    (*snapshot)[L"key|" + path] = L"";
    DWORD subkeys = 0, values = 0, maxName = 0, maxValueName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, NULL, NULL, NULL, &subkeys, &maxName, NULL, &values, &maxValueName, &maxData, NULL,
                         NULL) != ERROR_SUCCESS)
        return;
    // The reported maximum leaves out the terminating null, which the enumeration needs room for.
    // The extra elements also keep the address of element 0 valid when the key has no values at
    // all.
    std::vector<wchar_t> name(maxValueName + 2);
    std::vector<BYTE> data(maxData + 2);
    for (DWORD i = 0; i < values; ++i) {
        // Both sizes are set again on each turn because the call replaces them with the actual
        // lengths. Without this, one short value would leave too little room for the next longer
        // one.
        DWORD nameChars = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>(data.size());
        DWORD type = 0;
        // A value that cannot be read, for example because it grew after the maximum was queried,
        // is left out and the rest go on. The key's default value has an empty name, so its
        // identity ends in a bar.
        if (RegEnumValueW(key, i, &name[0], &nameChars, NULL, &type, &data[0], &dataBytes) != ERROR_SUCCESS)
            continue;
        (*snapshot)[L"value|" + path + L"|" + std::wstring(&name[0], nameChars)] =
            ValueState(type, &data[0], dataBytes);
    }
    std::vector<wchar_t> child(maxName + 2);
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD chars = static_cast<DWORD>(child.size());
        if (RegEnumKeyExW(key, i, &child[0], &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            continue;
        std::wstring childName(&child[0], chars);
        HKEY opened = NULL;
        // Asks for the 64-bit view at every level, so a 32-bit build lists the same keys as a
        // 64-bit one.
        if (RegOpenKeyExW(key, childName.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) == ERROR_SUCCESS) {
            WalkKey(opened, path + L"\\" + childName, snapshot);
            // Closed after the recursion returns, so the number of open handles grows with the
            // depth of the tree, not with its size.
            RegCloseKey(opened);
        } else {
            (*snapshot)[L"key|" + path + L"\\" + childName] = L"unreadable";
        }
    }
}

// Starts the walk at a predefined root. The name given becomes the first part of the identities
// below it, which the prefixes in IsChurn rely on.
void WalkRoot(HKEY root, const wchar_t* name, Snapshot* snapshot)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, NULL, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return;
    WalkKey(opened, name, snapshot);
    RegCloseKey(opened);
}

// Records the type of each service and driver but not whether it runs, so a service that merely
// starts or stops between two snapshots makes no difference.
void AddServices(Snapshot* snapshot)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager)
        return;
    DWORD needed = 0, count = 0, resume = 0;
    // Called without a buffer, this fails on purpose and reports the size needed.
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL, NULL, 0,
                          &needed, &count, &resume, NULL);
    // The surplus leaves room for services registered between the two calls and keeps the buffer
    // from being empty when the first call reported nothing.
    std::vector<BYTE> buffer(needed + 1024);
    // The first call may have moved the resume position; zero makes the listing begin at the first
    // service.
    resume = 0;
    if (EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL,
                              &buffer[0], static_cast<DWORD>(buffer.size()), &needed, &count, &resume, NULL)) {
        // The names in these records point into the same buffer, so it has to stay alive until the
        // loop has copied them.
        ENUM_SERVICE_STATUS_PROCESSW* services = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(&buffer[0]);
        for (DWORD i = 0; i < count; ++i) {
            wchar_t state[64];
            swprintf(state, 64, L"type %lu", services[i].ServiceStatusProcess.dwServiceType);
            (*snapshot)[std::wstring(L"service|") + services[i].lpServiceName] = state;
        }
    }
    CloseServiceHandle(manager);
}

// Asks the spooler for printers, then for drivers by environment, then for ports. Each query
// measures first and reads second, reusing the same two counters.
void AddSpooler(Snapshot* snapshot)
{
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, NULL, 2, NULL, 0, &needed, &count);
    // A size of zero means there is nothing to list or the spooler did not answer. Skipping the
    // block also avoids taking the address of the first element of an empty vector.
    if (needed) {
        std::vector<BYTE> buffer(needed);
        if (EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, NULL, 2, &buffer[0], needed, &needed,
                          &count)) {
            PRINTER_INFO_2W* printers = reinterpret_cast<PRINTER_INFO_2W*>(&buffer[0]);
            for (DWORD i = 0; i < count; ++i)
                (*snapshot)[std::wstring(L"printer|") + printers[i].pPrinterName] =
                    std::wstring(L"driver ") + (printers[i].pDriverName ? printers[i].pDriverName : L"") +
                    L", port " + (printers[i].pPortName ? printers[i].pPortName : L"");
        }
    }
    // Drivers are registered separately for each processor environment. The environment is part of
    // the identity, so one driver name installed for both gives two entries.
    const wchar_t* environments[] = {L"Windows NT x86", L"Windows x64"};
    for (int e = 0; e < 2; ++e) {
        // Cleared so that a failing query cannot leave the size of the previous one behind.
        needed = count = 0;
        EnumPrinterDriversW(NULL, const_cast<wchar_t*>(environments[e]), 1, NULL, 0, &needed, &count);
        if (!needed)
            continue;
        std::vector<BYTE> buffer(needed);
        if (EnumPrinterDriversW(NULL, const_cast<wchar_t*>(environments[e]), 1, &buffer[0], needed, &needed,
                                &count)) {
            DRIVER_INFO_1W* drivers = reinterpret_cast<DRIVER_INFO_1W*>(&buffer[0]);
            for (DWORD i = 0; i < count; ++i)
                (*snapshot)[std::wstring(L"driver|") + environments[e] + L"|" + drivers[i].pName] = L"";
        }
    }
    needed = count = 0;
    EnumPortsW(NULL, 1, NULL, 0, &needed, &count);
    if (needed) {
        std::vector<BYTE> buffer(needed);
        if (EnumPortsW(NULL, 1, &buffer[0], needed, &needed, &count)) {
            PORT_INFO_1W* ports = reinterpret_cast<PORT_INFO_1W*>(&buffer[0]);
            for (DWORD i = 0; i < count; ++i)
                (*snapshot)[std::wstring(L"port|") + ports[i].pName] = L"";
        }
    }
}

void AddProducts(Snapshot* snapshot)
{
    wchar_t code[40];
    // Windows Installer wants indexes from zero upwards without gaps; the first result other than
    // success ends the list. A product code has 38 characters, so 40 hold it with its terminator.
    for (DWORD i = 0; MsiEnumProductsW(i, code) == ERROR_SUCCESS; ++i) {
        wchar_t name[256] = L"";
        // Set on each turn because the call overwrites it with the length of the name. A product
        // whose name cannot be read is still recorded, because its code is the identity.
        DWORD chars = 256;
        MsiGetProductInfoW(code, INSTALLPROPERTY_PRODUCTNAME, name, &chars);
        (*snapshot)[std::wstring(L"product|") + code] = name;
    }
}

// Makes each non-empty line an identity with an empty state. Editing "a=1" to "a=2" thus shows as
// one entry gone and one new. Repeated lines fall together and their order is not kept. A file
// that cannot be opened adds nothing.
void AddIniLines(const wchar_t* path, Snapshot* snapshot)
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return;
    char line[2048];
    int number = 0;
    while (fgets(line, sizeof(line), file)) {
        std::string text(line);
        // The file is open in binary mode, so both characters of a Windows line end are still
        // there.
        while (!text.empty() && (text[text.size() - 1] == '\n' || text[text.size() - 1] == '\r'))
            text.erase(text.size() - 1);
        if (text.empty())
            continue;
        wchar_t wide[2048];
        // A line has at most 2047 bytes here and yields no more wide characters than bytes, so it
        // fits with its terminator. A failed conversion is recorded as "?".
        int chars = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 2048);
        (*snapshot)[std::wstring(L"ini|") + path + L"|" + (chars > 0 ? wide : L"?")] = L"";
        ++number;
    }
    fclose(file);
}



// Compares without case, as Windows does for file and registry names. The prefix may end inside a
// name: "dir|C:\qxt" also covers "dir|C:\qxtest".
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

// The 32-bit snapshot program would see the 32-bit system folder under both
// names; with redirection off each file is listed once, at its real place.
class FsRedirectionOff {
public:
    // Looks the function up at run time because some Windows versions do not export it; the
    // program then still starts and nothing is switched. The setting belongs to the calling
    // thread, so the file walk has to run on the thread that creates this object.
    FsRedirectionOff() : old(NULL), off(FALSE)
    {
        typedef BOOL(WINAPI * DisableFn)(PVOID*);
        DisableFn disable = reinterpret_cast<DisableFn>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Wow64DisableWow64FsRedirection"));
        off = disable && disable(&old);
    }
    ~FsRedirectionOff()
    {
        typedef BOOL(WINAPI * RevertFn)(PVOID);
        RevertFn revert = reinterpret_cast<RevertFn>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Wow64RevertWow64FsRedirection"));
        // Reverts only what the constructor really switched, since the saved value has no meaning
        // otherwise.
        if (off && revert)
            revert(old);
    }
private:
    PVOID old;
    BOOL off;
};

// Each pending file-rename operation as an entry of its own ("pending|source"
// with the target, "" for a deletion), so that the comparison can tell what
// the run left for the restart.
void AddPendingRenames(Snapshot* snapshot)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, &type, NULL, &bytes) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ && bytes) {
        // The two extra zero characters end the last string even when the stored data lacks its
        // terminators, so the reading below stays inside the buffer.
        std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
        if (RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, &type, reinterpret_cast<BYTE*>(&data[0]),
                             &bytes) == ERROR_SUCCESS) {
            size_t chars = bytes / sizeof(wchar_t), at = 0;
            std::vector<std::wstring> strings;
            // Empty strings are kept, since an empty target means deletion. The characters
            // a,0,0,b,0,c,0,0 give "a", "", "b", "c" and a last "" from the list's own terminator.
            while (at < chars) {
                std::wstring text(&data[at]);
                strings.push_back(text);
                at += text.size() + 1;
            }
            // Takes source and target in pairs: from the five strings above, "a" is deleted and
            // "b" renamed to "c". The bound leaves the unpaired last string out.
            for (size_t i = 0; i + 1 < strings.size(); i += 2) {
                if (!strings[i].empty())
                    (*snapshot)[L"pending|" + strings[i]] = strings[i + 1].empty() ? L"delete" : L"rename to " + strings[i + 1];
            }
        }
    }
    RegCloseKey(key);
}

} // namespace

std::wstring CurrentUserHive()
{
    // Worked out once and kept, because IsChurn asks for it several times per entry. The fallback
    // is kept in the same way when the token cannot be read.
    static std::wstring hive;
    if (!hive.empty())
        return hive;
    hive = L"HKU\\S-1-5-21-0-0-0-1000";    // Wine's user, when the token cannot be read
    HANDLE token = NULL;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // A user SID takes at most 68 bytes, so the structure and the SID behind it fit. The SID
        // pointer leads into this buffer.
        BYTE buffer[256];
        DWORD bytes = 0;
        wchar_t* text = NULL;
        if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &bytes) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
            hive = std::wstring(L"HKU\\") + text;
            LocalFree(text);
        }
        CloseHandle(token);
    }
    return hive;
}

Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    {
        // The scope restores redirection before the other collectors run, since a 32-bit process
        // also depends on it when it loads system libraries.
        FsRedirectionOff redirection;
        WalkFiles(L"C:", &snapshot);
    }
    WalkRoot(HKEY_LOCAL_MACHINE, L"HKLM", &snapshot);
    WalkRoot(HKEY_USERS, L"HKU", &snapshot);
    AddServices(&snapshot);
    AddSpooler(&snapshot);
    AddProducts(&snapshot);
    AddIniLines(L"C:\\windows\\win.ini", &snapshot);
    AddIniLines(L"C:\\windows\\wininit.ini", &snapshot);
    AddIniLines(L"C:\\autoexec.bat", &snapshot);
    AddPendingRenames(&snapshot);
    for (Snapshot::iterator it = snapshot.begin(); it != snapshot.end();) {
        // The iterator moves on before its old position is erased; erasing from a map invalidates
        // just that one element's iterator.
        if (IsChurn(it->first))
            snapshot.erase(it++);
        else
            ++it;
    }
    return snapshot;
}

// Replaces an existing file and writes the entries in the map's order, so equal snapshots give
// equal files. The result tells whether the file could be opened.
bool SaveSnapshot(const Snapshot& snapshot, const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    for (Snapshot::const_iterator it = snapshot.begin(); it != snapshot.end(); ++it) {
        std::string line = qxtest::ToUtf8(it->first + L"\t" + it->second) + "\n";
        fwrite(line.data(), 1, line.size(), file);
    }
    fclose(file);
    return true;
}

// Returns false for an absent file and leaves the caller's map as it was; otherwise the old
// content is dropped first.
bool LoadSnapshot(const std::wstring& path, Snapshot* snapshot)
{
    if (!qxtest::FileExists(path))
        return false;
    std::string text = qxtest::ReadTextFile(path);
    snapshot->clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Accepts a last line without a line end; the next start then lies past the text and ends
        // the loop.
        if (end == std::string::npos)
            end = text.size();
        std::wstring line = qxtest::FromUtf8(text.substr(start, end - start));
        start = end + 1;
        // Splits at the first tab, so a state may contain further tabs. An entry with an empty
        // state still has its tab, and a line without one is ignored.
        size_t tab = line.find(L'\t');
        if (tab != std::wstring::npos)
            (*snapshot)[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return true;
}

bool IsChurn(const std::wstring& identity)
{
    static const wchar_t* const kChurn[] = {
        L"file|C:\\qxtest",                  // the test programs, their reports and logs
        L"dir|C:\\qxtest",
        L"file|C:\\qxt\\",                   // scratch folders of tests
        L"dir|C:\\qxt",
        L"file|C:\\windows\\Temp",
        L"dir|C:\\windows\\Temp",
        L"file|C:\\users\\root\\AppData\\Local\\Temp",
        L"dir|C:\\users\\root\\AppData\\Local\\Temp",
        L"file|C:\\windows\\Installer",      // Windows Installer's cached packages and logs
        L"dir|C:\\windows\\Installer",
        L"key|HKLM\\Software\\Wine",
        L"value|HKLM\\Software\\Wine",
        L"value|HKLM\\System\\CurrentControlSet\\Control\\Session Manager|PendingFileRenameOperations",
        L"key|HKLM\\Hardware",
        L"value|HKLM\\Hardware",
        L"key|HKLM\\System\\CurrentControlSet\\Control\\Video",   // one per display the prefix met
        L"value|HKLM\\System\\CurrentControlSet\\Control\\Video",
        // Wine's driver hosts: a cold start of the server makes as many as its drivers' start met.
        L"service|Winedevice",
        // The display adapters' class: each cold start of the server writes the driver's date again.
        L"key|HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}",
        L"value|HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}",
        L"key|HKLM\\System\\CurrentControlSet\\Enum",
        L"value|HKLM\\System\\CurrentControlSet\\Enum",
        L"key|HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses",
        L"value|HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses",
        L"key|HKLM\\Software\\Microsoft\\Cryptography\\RNG",
        L"value|HKLM\\Software\\Microsoft\\Cryptography\\RNG",
        L"value|HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion|InstallDate",
        L"file|C:\\windows\\wininit.bak",      // the restart's copy of the wininit.ini it carried out
        L"key|HKLM\\Software\\Wow6432Node\\QxTest",   // calls recorded by the test programs
        L"value|HKLM\\Software\\Wow6432Node\\QxTest",
        L"value|HKLM\\System\\CurrentControlSet\\Control\\ServiceCurrent|",   // the service manager's counter
        // Wine's shell writes the profiles' root the first time a program asks for it.
        L"value|HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion|Users",
        L"value|HKLM\\Software\\Microsoft\\Windows\\CurrentVersion|Users",
        L"file|C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\INetCookies",   // WinInet's own cache
        L"dir|C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\INetCookies",
        L"file|C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\INetCache",
        L"dir|C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\INetCache",
        L"file|C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\History",
        L"dir|C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\History",
    };
    // Below the current user's hive: Wine's settings, the console's settings
    // (written when a console program first runs), the volatile environment.
    // WinInet's default proxy switch, written when a program first uses it.
    static const wchar_t* const kUserChurn[] = {
        L"\\Software\\Wine", L"\\Console", L"\\Volatile Environment",
        L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings|ProxyEnable"};
    // Plain prefix tests, so a key rule also covers all subkeys. A bar after the key path limits a
    // rule to values directly in that key whose names start with the rest.
    for (size_t i = 0; i < sizeof(kChurn) / sizeof(kChurn[0]); ++i) {
        if (StartsWithNoCase(identity, kChurn[i]))
            return true;
    }
    // The user's rules hold just the part below the hive, so each is joined with both kinds and
    // the hive's name, for example "key|" + hive + "\Console".
    const wchar_t* kinds[] = {L"key|", L"value|"};
    for (int k = 0; k < 2; ++k) {
        for (size_t i = 0; i < sizeof(kUserChurn) / sizeof(kUserChurn[0]); ++i) {
            if (StartsWithNoCase(identity, (kinds[k] + CurrentUserHive() + kUserChurn[i]).c_str()))
                return true;
        }
    }
    return false;
}

} // namespace inventory
