#include "filesystem/TrustedFile.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/LoadScope.h"
#include "filesystem/PathGuards.h"
#include "filesystem/PrivateFolder.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"
#include "wizard/UnInstallDlg.h"
#include <shlwapi.h>

namespace {

const DWORD kCopyChunkBytes = 16384;
const int kCopyFolderTries = 64;
const int kDetailChars = 128;
const int kLoggedCommandChars = 1024;

// The rules of a refusal, as the removal log names them.

// Names the copies' folders in the run's private folders.
LONG g_copyFolders = 0;

// TRUE when the opened object is a plain file: no folder and no link.
BOOL IsPlainFile(HANDLE file)
{
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!ReadAttributeTag(file, &attributes, &tag)) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(file, &info))
            return FALSE;
        // Without the tag a reparse point counts as a link.
        return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    }
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !CountsAsLink(attributes, TRUE, tag);
}

// Copies what source holds, from its start, to target.
BOOL CopyHeldFile(HANDLE source, HANDLE target)
{
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (!SetFilePointerEx(source, start, NULL, FILE_BEGIN))
        return FALSE;
    BYTE buffer[kCopyChunkBytes];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, buffer, sizeof(buffer), &read, NULL))
            return FALSE;
        if (read == 0)
            return TRUE;
        DWORD written = 0;
        if (!WriteFile(target, buffer, read, &written, NULL) || written != read)
            return FALSE;
    }
}

// A new folder of its own for one copy in the run's private folder of path's volume.
BOOL MakeCopyFolderInRunFolder(const wchar_t* path, wchar_t* folder)
{
    wchar_t privateFolder[MAX_PATH];
    if (!GetPrivateFolderFor(path, privateFolder, MAX_PATH))
        return FALSE;
    for (int i = 0; i < kCopyFolderTries; ++i) {
        wchar_t name[16];
        wsprintfW(name, L"%ld", InterlockedIncrement(&g_copyFolders));
        if (!JoinPath(folder, MAX_PATH, privateFolder, name))
            return FALSE;
        // It inherits the private folder's access list.
        if (CreateDirectoryW(folder, NULL))
            return TRUE;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return FALSE;
}

// The folder that holds path, with the root keeping its backslash.
BOOL ContainingFolder(const wchar_t* path, wchar_t* folder)
{
    if (!BoundedCopy(folder, MAX_PATH, path) || !CutAtLastBackslash(folder) || !folder[0])
        return FALSE;
    if (folder[1] == L':' && folder[2] == L'\0')
        return BoundedAppend(folder, MAX_PATH, L"\\");
    return TRUE;
}

} // namespace

TrustedRun JudgeTrustedFile(PSECURITY_DESCRIPTOR fileDescriptor, const RunningToken& token,
                            BOOL folderChainProtected, CopyHome home, RemovalRule* rule)
{
    RemovalRule refusal = RuleNone;
    PSID owner = NULL;
    BOOL defaulted = FALSE;
    if (!fileDescriptor || !IsValidSecurityDescriptor(fileDescriptor)
        || !GetSecurityDescriptorOwner(fileDescriptor, &owner, &defaulted) || !IsTrustedSid(owner, token))
        refusal = RuleOwnerNotTrusted;
    // What others could have written into it would run, whoever owns it.
    else if (DescriptorLetsOthersChange(fileDescriptor, token, ChangeObject))
        refusal = RuleOthersChangeFile;
    else if (!folderChainProtected && home == NoCopy)
        refusal = RuleOthersChangeFolder;
    if (rule)
        *rule = refusal;
    if (refusal)
        return RunRefused;
    return folderChainProtected ? RunInPlace : RunFromCopy;
}

BOOL IsSystemFolderFile(const wchar_t* path)
{
    if (!path || HasDotComponent(path))
        return FALSE;
    wchar_t folder[MAX_PATH];
    if (!BoundedCopy(folder, MAX_PATH, path) || !CutAtLastBackslash(folder) || !path[lstrlenW(folder) + 1])
        return FALSE;
    wchar_t system[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    return length > 0 && length < MAX_PATH && EqualsIgnoreCaseInvariant(folder, system);
}

CTrustedFile::CTrustedFile()
    : file(INVALID_HANDLE_VALUE), copy(INVALID_HANDLE_VALUE), copyMade(FALSE), copyApart(FALSE)
{
    runPath[0] = L'\0';
    runFolder[0] = L'\0';
}

CTrustedFile::~CTrustedFile()
{
    Release();
}

BOOL CTrustedFile::Acquire(const wchar_t* path, CopyHome home)
{
    Release();
    // Folders whose files no one may run refuse every file.
    if (!path || !*path || IsLoadingSuspended())
        return FALSE;
    RemovalRule rule = RuleNone;
    if (!BoundedCopy(runPath, MAX_PATH, path))
        rule = RulePathTooLong;
    else if (PathIsRelativeW(path) || !ContainingFolder(path, runFolder))
        rule = RuleNotFullPath;
    else if (IsInPrivateFolder(path))
        rule = RuleOwnCopy;
    else if (PathIsLink(path))
        rule = RuleLink;
    if (rule) {
        LogRemoval(ActionRefused, KindFile, path, rule);
        Release();
        return FALSE;
    }
    // Readers (the loader among them) may still open it; writers and
    // deleters, who could swap it, may not until it is released. A folder
    // opens too, to be refused as one.
    CHandleOwner opened(CreateFileW(path, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL));
    TrustedRun run = RunInPlace;
    if (!opened.IsValid()) {
        // What is not there is nothing to report.
        run = RunRefused;
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            rule = RuleOpenForWriting;
    } else if (!IsPlainFile(opened.Get())) {
        run = RunRefused;
        rule = RuleNotPlainFile;
    } else if (!IsSystemFolderFile(path)) {
        RunningToken token;
        ReadRunningToken(&token);
        PSECURITY_DESCRIPTOR descriptor = NULL;
        if (!ReadHeldObjectDescriptor(opened.Get(), path, &descriptor)) {
            run = RunRefused;
            rule = RuleOwnerUnreadable;
        } else {
            run = JudgeTrustedFile(descriptor, token, ContainingFolderChainIsProtected(path), home, &rule);
            LocalFree(descriptor);
        }
    }
    if (run == RunRefused) {
        if (rule)
            LogRemoval(ActionRefused, KindFile, path, rule);
        Release();
        return FALSE;
    }
    file = opened.Detach();
    if (run == RunFromCopy && !MakeCopy(path, home)) {
        LogRemoval(ActionRefused, KindFile, path, RuleNoPrivateCopy);
        Release();
        return FALSE;
    }
    return TRUE;
}

BOOL CTrustedFile::MakeCopy(const wchar_t* path, CopyHome home)
{
    const wchar_t* name = wcsrchr(path, L'\\');
    if (!name || !name[1])
        return FALSE;
    copyApart = home == CopyApart;
    BOOL folderMade = copyApart ? MakeApartPrivateFolder(path, runFolder, MAX_PATH)
                                : MakeCopyFolderInRunFolder(path, runFolder);
    if (!folderMade) {
        runFolder[0] = L'\0';
        return FALSE;
    }
    copyMade = TRUE;
    if (!JoinPath(runPath, MAX_PATH, runFolder, name + 1)) {
        runPath[0] = L'\0';
        return FALSE;
    }
    CHandleOwner target(CreateFileW(runPath, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!target.IsValid() || !CopyHeldFile(file, target.Get()))
        return FALSE;
    target.Close();
    // Held as the original is, until it goes.
    copy = CreateFileW(runPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    return copy != INVALID_HANDLE_VALUE;
}

void CTrustedFile::RemoveCopy()
{
    if (copy != INVALID_HANDLE_VALUE) {
        CloseHandle(copy);
        copy = INVALID_HANDLE_VALUE;
    }
    BOOL gone = !runPath[0] || DeleteFileW(runPath) || GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!gone) {
        // A program started from it still runs: it waits for the restart, and its folder after it.
        if (g_pUnInstallDlg)
            DeleteInstalledFile(g_pUnInstallDlg, runPath);
        else
            LogRemovalFailure(KindFile, runPath, GetLastError());
    }
    BOOL folderGone = copyApart ? RemoveApartPrivateFolder(runFolder) : RemoveDirectoryW(runFolder);
    if (!folderGone && !gone && g_pUnInstallDlg)
        DeleteInstalledFile(g_pUnInstallDlg, runFolder);
}

void CTrustedFile::Release()
{
    if (copyMade)
        RemoveCopy();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    copyMade = FALSE;
    copyApart = FALSE;
    runPath[0] = L'\0';
    runFolder[0] = L'\0';
}

HMODULE CTrustedFile::Load() const
{
    if (!runPath[0])
        return NULL;
    return LoadLibraryExW(runPath, NULL, OwnFolderSearchFlags());
}

HANDLE CTrustedFile::Start(wchar_t* commandLine) const
{
    if (!runPath[0])
        return NULL;
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started;
    ZeroMemory(&started, sizeof(started));
    if (!CreateProcessW(runPath, commandLine, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, runFolder, &startup,
                        &started))
        return NULL;
    CloseHandle(started.hThread);
    return started.hProcess;
}

BOOL CTrustedFile::RunToEnd(wchar_t* commandLine, RemovalKind kind) const
{
    // CreateProcessW may write into the command line: the log gets a copy.
    wchar_t logged[kLoggedCommandChars] = L"";
    if (commandLine)
        BoundedCopy(logged, kLoggedCommandChars, commandLine);
    CHandleOwner process(Start(commandLine));
    if (!process.IsValid())
        return FALSE;
    LogRan(kind, logged, NULL);
    WaitForProgramEnd(process.Get(), INFINITE);
    return TRUE;
}

void CTrustedFile::LogRan(RemovalKind kind, const wchar_t* what, const wchar_t* detail) const
{
    if (!copyMade) {
        LogRemoval(ActionRan, kind, what, detail);
        return;
    }
    wchar_t fromCopy[kDetailChars] = L"";
    if (detail) {
        BoundedCopy(fromCopy, kDetailChars, detail);
        BoundedAppend(fromCopy, kDetailChars, L", ");
    }
    BoundedAppend(fromCopy, kDetailChars, L"from a copy");
    LogRemoval(ActionRan, kind, what, fromCopy);
}

CRunFolderScope::CRunFolderScope(const wchar_t* folder) : entered(FALSE), restore(FALSE)
{
    // A relative folder would be taken from wherever the current one is.
    if (!folder || !folder[0] || PathIsRelativeW(folder))
        return;
    DWORD length = GetCurrentDirectoryW(MAX_PATH, previous);
    restore = length > 0 && length < MAX_PATH;
    entered = SetCurrentDirectoryW(folder);
}

CRunFolderScope::~CRunFolderScope()
{
    if (entered && restore)
        SetCurrentDirectoryW(previous);
}

void WaitForProgramEnd(HANDLE process, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            DWORD spent = GetTickCount() - start;
            if (spent >= timeoutMs)
                return;
            wait = timeoutMs - spent;
        }
        DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, wait, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1)
            return;  // the program ended, the time ran out or the wait failed
        MSG message;
        PeekMessageW(&message, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
