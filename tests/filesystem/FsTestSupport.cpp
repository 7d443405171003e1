#include "FsTestSupport.h"
#include "wizard/UnInstallDlg.h"
#include <stdio.h>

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
