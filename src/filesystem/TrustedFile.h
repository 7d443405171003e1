#pragma once
// The one check before a file is loaded or started: the suite's components
// for their (un)registration, the tools' uninstallers that the registry names,
// the system's programs and the trace library.
//
// The uninstaller runs elevated, and folders that other users can write (the
// root of the system drive, ProgramData's subfolders, profiles) can hold files
// planted there. So a file runs only when it is a plain file that no one but
// the administrators and the system could have changed: its owner is trusted
// (Administrators, SYSTEM, TrustedInstaller, or the running user of a token
// that UAC did not split) and its access list lets no one else change it. It
// runs where it is only when its folder and every folder above it are
// protected (FolderChainIsProtected): otherwise whatever a user put beside it
// (a library it imports, found first in its own folder) would run with it.
// It then runs from a copy, made from the held file, in a private folder of
// the program (PrivateFolder.h) whose search finds nothing but the copy and
// the system folder.
//
// Programs of the system folder itself (regsvr32.exe, net.exe) are held but
// not judged by owner or folder: whoever can write there owns the machine.
#include <windows.h>
#include "filesystem/FolderRule.h"
#include "util/RemovalLog.h"

// How a file that the check was asked about may run.
enum TrustedRun {
    RunRefused = 0,  // not at all
    RunInPlace,      // where it is
    RunFromCopy,     // from a copy in a private folder
};

// Where a copy of a file may go.
enum CopyHome {
    NoCopy,           // in place or not at all: what runs records the path it ran from
    CopyInRunFolder,  // a folder of its own in this run's private folder of the file's volume
    CopyApart,        // a private folder of its own apart from the run's, for a copy
                      // that lives as long as the process (the trace library)
};

// The decision on a plain file that is held, as a pure function:
// fileDescriptor holds its owner and access list, folderChainProtected tells
// whether its folder passes FolderChainIsProtected. *rule (may be NULL) gets
// the rule of a refusal for the removal log, or NULL.
TrustedRun JudgeTrustedFile(PSECURITY_DESCRIPTOR fileDescriptor, const RunningToken& token,
                            BOOL folderChainProtected, CopyHome home, RemovalRule* rule);

// 1 when path names a file directly in the system folder (GetSystemDirectoryW,
// compared ignoring case), without "." or ".." components.
BOOL IsSystemFolderFile(const wchar_t* path);

class CTrustedFile {
public:
    CTrustedFile();
    ~CTrustedFile();

    // TRUE when path may be loaded or started, in place or from a copy (made
    // here, from the held file, so that what runs is what was checked). The
    // file is then held open without write or delete sharing until Release()
    // or the destructor. FALSE: it must not run; a refusal is logged with its
    // rule (a missing file is not). A path that is not a full one, or longer
    // than MAX_PATH - 1 characters, is refused, and so is a file in one of the
    // program's private folders (its own copies are never run again). While a
    // CNoLoadScope lives every file is refused.
    BOOL Acquire(const wchar_t* path, CopyHome home = CopyInRunFolder);

    // After a successful Acquire: what to load or start (the file itself or
    // its copy), and its folder (to start it in). Empty texts before.
    const wchar_t* RunPath() const { return runPath; }
    const wchar_t* RunFolder() const { return runFolder; }
    BOOL FromCopy() const { return copyMade; }

    // Loads RunPath with its imports searched for in its own folder and the
    // system folder only (OwnFolderSearchFlags). NULL when it does not load.
    HMODULE Load() const;

    // Starts RunPath with commandLine (may be NULL; CreateProcessW may change
    // it), without a console window, with RunFolder as its current folder. The
    // process handle, which the caller closes, or NULL.
    HANDLE Start(wchar_t* commandLine) const;

    // Starts RunPath as Start does, writes the "ran" line for commandLine as
    // given (kind, no detail), and waits until the program ends (see
    // WaitForProgramEnd). FALSE when it did not start.
    BOOL RunToEnd(wchar_t* commandLine, RemovalKind kind) const;

    // The removal log's "ran" line for what was run from this file; the
    // detail says so when it ran from its copy.
    void LogRan(RemovalKind kind, const wchar_t* what, const wchar_t* detail) const;

    // Lets go of the file. A copy goes with its folder: deleted, or, while a
    // program started from it still holds it, queued for the restart through
    // the deletion door. Everything loaded from it must be freed before.
    void Release();

private:
    CTrustedFile(const CTrustedFile&);
    CTrustedFile& operator=(const CTrustedFile&);

    BOOL MakeCopy(const wchar_t* path, CopyHome home);
    void RemoveCopy();

    HANDLE file;
    HANDLE copy;
    BOOL copyMade;
    BOOL copyApart;
    wchar_t runPath[MAX_PATH];
    wchar_t runFolder[MAX_PATH];
};

// Waits for a started program, up to timeoutMs (INFINITE: until it ends).
// Meanwhile the messages that other threads send to this thread's windows are
// answered: a program that sends to every top-level window (a settings
// broadcast, the start of a DDE conversation) would otherwise wait for the
// wizard while the wizard waits for it. Posted messages (input, timers) stay
// queued until the wait is over.
void WaitForProgramEnd(HANDLE process, DWORD timeoutMs);

// Makes folder the current directory for as long as it lives and puts the
// previous one back afterwards (a folder held as the current directory could
// not be removed later). Entered() is FALSE when folder is empty, relative or
// cannot be entered: nothing may then be loaded.
class CRunFolderScope {
public:
    explicit CRunFolderScope(const wchar_t* folder);
    ~CRunFolderScope();
    BOOL Entered() const { return entered; }
private:
    CRunFolderScope(const CRunFolderScope&);
    CRunFolderScope& operator=(const CRunFolderScope&);
    wchar_t previous[MAX_PATH];
    BOOL entered;
    BOOL restore;
};
