/*
 * Sets up known states for the removal tests and turns what the removal code leaves behind into
 * plain strings they can compare. Trees, a file held by a helper process and supplied security
 * descriptors prepare a case. The dialog's queue, the registry's pending renames, the probe's
 * printed lines and the removal log are read back afterwards. The supplied descriptors sit in one
 * map for the whole process, which SuppliedDescriptors empties when it is made and when it goes,
 * so two such objects must not overlap.
 */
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
        // The closing backslash is cut off before the folder is made: "Logs\" gives root\Logs, and
        // no file is written for it.
        if (!entry.empty() && entry[entry.size() - 1] == L'\\') {
            MakeFolders(path.substr(0, path.size() - 1));
            continue;
        }
        // A separator is found for every entry, even a bare "a.txt", because root and a backslash
        // were put in front of it.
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
    // The call returns the length without the terminator when the path fits, but the size needed
    // when it does not. Taking a length of MAX_PATH or more as 0 gives an empty string instead of
    // reading past the buffer.
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

LockedFile::LockedFile(const std::wstring& path) : held(false)
{
    static LONG counter = 0;
    wchar_t name[64];
    // The process id and a counter make the event name differ for each lock, so a second lock
    // cannot be taken as ready through the first one's event.
    swprintf(name, 64, L"QxFsTestLock-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    // The event has to exist before the helper starts, since the helper gets only its name. It is
    // manual-reset and starts unsignalled.
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, name);
    if (!ready)
        return;
    if (locker.Start(Quote(TestBinFile(L"filelocker.exe")) + L" " + Quote(path) + L" " + name + L" 120")) {
        // The helper's process handle is waited on too: if it ends early, the wait returns at once
        // with the second index and held stays false. Tests should check IsHeld before relying on
        // the lock.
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
    // The output is kept before the checks, so a test can print it even when ran stays false.
    run.output = result.output;
    if (!result.started || !result.finished || result.exitCode != 0)
        return run;
    run.ran = true;
    size_t position = 0;
    while (position < result.output.size()) {
        size_t end = result.output.find('\n', position);
        // A last line without a newline still counts and runs to the end of the output.
        if (end == std::string::npos)
            end = result.output.size();
        std::string text = result.output.substr(position, end - position);
        if (!text.empty() && text[text.size() - 1] == '\r')
            text.erase(text.size() - 1);
        position = end + 1;
        // Lines with other text are passed over. "queued=" is 7 characters, so "queued=C:\a" adds
        // "C:\a"; its bytes are widened one by one without decoding.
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
    // Source and target lie side by side, hence the step of two; the bound keeps pairs[i + 1]
    // inside the vector if the count is odd.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        std::wstring source = pairs[i];
        if (source.compare(0, 4, L"\\??\\") == 0)
            source.erase(0, 4);
        // Windows records a deletion at the next start as a rename to an empty target. In the
        // other form the target keeps its prefix as registered.
        if (pairs[i + 1].empty())
            deletes.push_back(source);
        else
            deletes.push_back(source + L" -> " + pairs[i + 1]);
    }
    return deletes;
}

// Only the directory is remembered. The recorded calls and pending renames are emptied, here and
// again in the destructor, so each test starts with none.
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

// Keys are paths in ASCII upper case. Values are SDDL texts in which "U" is still unexpanded.
std::map<std::wstring, std::wstring> g_supplied;
ObjectDescriptorQuery g_previousQuery = NULL;
const wchar_t kAdministratorsOnly[] = L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

std::wstring RunningUserSid()
{
    RunningToken token;
    wchar_t* text = NULL;
    if (!ReadRunningToken(&token) || !token.User() || !ConvertSidToStringSidW(token.User(), &text))
        return L"";
    // The text is copied first because ConvertSidToStringSidW allocates it and LocalFree must
    // release it.
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// "U" alone in an owner or an entry's SID field becomes the running user.
std::wstring WithRunningUser(const std::wstring& sddl)
{
    std::wstring result;
    for (size_t i = 0; i < sddl.size(); ++i) {
        // In "O:UD:(A;;FA;;;U)" both U's are replaced. The U of "BU" or "AU" stays, because a
        // letter and not ";" or "O:" comes before it.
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
    // The conversion allocates the descriptor, so whoever asked for it must release it with
    // LocalFree.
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
    // The earlier query goes back before the map is emptied.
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
    // The access entries name administrators and the system alone, so the owner is what sets this
    // folder apart.
    Set(path, L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;BA)(A;;FA;;;SY)");
}

} // namespace fstest

namespace fstest {


bool LogHas(const std::string& log, const char* action, const std::wstring& what, const wchar_t* detail)
{
    std::string line = std::string("\t") + action + "\t";
    std::string subject = ToUtf8(ToUpperAscii(what));
    std::string tail = detail ? "\t" + ToUtf8(detail) + "\r\n" : "";
    // Upper-casing only ASCII letters keeps every byte offset, so positions found in log also hold
    // in upper. Subjects are compared there, action and detail in log with their case.
    std::string upper = ToUtf8(ToUpperAscii(FromUtf8(log)));
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        size_t kind = log.find('\t', at + line.size());
        size_t end = log.find("\r\n", at);
        if (kind == std::string::npos || end == std::string::npos)
            continue;
        // The subject is the field after the one that follows the action. In "\tkept\tx\tC:\A\r\n"
        // that tab is at 7, start is 8 and after is 12.
        size_t start = kind + 1;
        if (upper.compare(start, subject.size(), subject) != 0)
            continue;
        size_t after = start + subject.size();
        // With a detail, it must be the line's last field. Without one, the subject must end at a
        // tab or the line end, so "C:\A" does not match "C:\AB".
        if (detail ? log.compare(after, tail.size(), tail) == 0 : (after == end || log[after] == '\t'))
            return true;
    }
    return false;
}

} // namespace fstest
