#pragma once
// Helpers for tests that set up real machine state in the Wine prefix: files
// and folders, registry keys in both views, processes, version overrides and
// the simulated restart.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace qxtest {

// The folder that holds the test programs, helper programs and packages (C:\qxtest).
std::wstring TestBinDir();
std::wstring TestBinFile(const std::wstring& name);

// ---- files --------------------------------------------------------------

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
bool PathExists(const std::wstring& path);
bool WriteTextFile(const std::wstring& path, const std::string& text);
std::string ReadTextFile(const std::wstring& path);
// Creates every missing folder of path (path itself included).
bool MakeFolders(const std::wstring& path);
// Removes a tree from the disk, whatever it holds (clears read-only bits).
void RemoveTree(const std::wstring& path);
bool CopyFileTo(const std::wstring& from, const std::wstring& to);

// A folder C:\qxt\<name>-<n> that is removed with everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name);
    ~ScratchFolder();
    const std::wstring& Path() const { return path; }
    std::wstring operator/(const std::wstring& child) const { return path + L"\\" + child; }
private:
    ScratchFolder(const ScratchFolder&);
    ScratchFolder& operator=(const ScratchFolder&);
    std::wstring path;
};

std::wstring ShortPath(const std::wstring& path);
std::wstring ToUpperAscii(std::wstring text);
// UTF-8 text as wide text and back.
std::wstring FromUtf8(const std::string& text);
std::string ToUtf8(const std::wstring& text);
// TRUE for exactly a GUID in braces: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hexadecimal digits.
bool IsBraceGuid(const std::wstring& text);

// ---- registry -------------------------------------------------------------

// view: 0 (the program's default view), KEY_WOW64_32KEY or KEY_WOW64_64KEY.
bool SetRegString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                  REGSAM view = 0, DWORD type = REG_SZ);
bool SetRegDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value, REGSAM view = 0);
bool CreateRegKey(HKEY root, const std::wstring& key, REGSAM view = 0);
bool RegKeyExists(HKEY root, const std::wstring& key, REGSAM view = 0);
bool RegValueExists(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view = 0);
// The string value, or "" with *found = false.
std::wstring GetRegString(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view = 0,
                          bool* found = NULL);
std::vector<std::wstring> GetRegMultiString(HKEY root, const std::wstring& key, const std::wstring& name,
                                            REGSAM view = 0);
bool DeleteRegValue(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view = 0);
// Deletes key with everything below it; a missing key is fine.
void DeleteRegTreeIn(HKEY root, const std::wstring& key, REGSAM view = 0);
// A registry link at root\key (its parent must exist) naming target, a native
// path such as "\Registry\Machine\Software\X" (the 64-bit view's key).
bool MakeRegLink(HKEY root, const std::wstring& key, const std::wstring& target);
// Whether root\key is a link itself, and its deletion as the link (never what
// it names); true when no link is left there.
bool RegLinkExists(HKEY root, const std::wstring& key);
bool DeleteRegLink(HKEY root, const std::wstring& key);

// ---- processes --------------------------------------------------------------

struct ProcessResult {
    bool started;
    bool finished;      // ended before the time-out
    DWORD exitCode;
    std::string output; // stdout and stderr, when captured
};

// Runs a command line and waits for it (killing it after timeoutMs).
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000, bool captureOutput = false,
                         const std::wstring& currentDirectory = L"");

// A process started in the background; ended (killed if still running) when the object goes.
class BackgroundProcess {
public:
    BackgroundProcess();
    ~BackgroundProcess();
    bool Start(const std::wstring& commandLine, const std::wstring& currentDirectory = L"");
    bool IsRunning() const;
    // Waits for the end; false on time-out.
    bool Wait(DWORD timeoutMs);
    DWORD ExitCode() const;
    void Kill();
    DWORD Id() const { return id; }
    HANDLE Handle() const { return process; }
private:
    BackgroundProcess(const BackgroundProcess&);
    BackgroundProcess& operator=(const BackgroundProcess&);
    HANDLE process;
    DWORD id;
};

// Holds a DLL loaded in a helper process (dllholder.exe) until the object
// goes: the file is mapped as an image, the lock a program holds on a DLL in use.
class HeldLibrary {
public:
    explicit HeldLibrary(const std::wstring& path);
    bool IsHeld() const { return held; }
private:
    BackgroundProcess holder;
    bool held;
};

// Polls condition every 10 ms until it holds or timeoutMs passes.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// Quotes one command-line argument.
std::wstring Quote(const std::wstring& text);

// ---- the platform -----------------------------------------------------------

// The Windows version Wine reports to programs of this file name from their
// next start ("win98", "nt40", "winxp", "win7", "win10"; "" removes the override).
void SetReportedVersion(const std::wstring& exeFileName, const std::wstring& version);

// Runs a copy of the test helper `helper` under the file name copyName while
// Wine reports that version to programs of that name, and captures its output.
// The copy and the override are gone afterwards.
ProcessResult RunHelperAsVersion(const std::wstring& helper, const std::wstring& copyName,
                                 const std::wstring& version, const std::wstring& arguments,
                                 DWORD timeoutMs = 30000);

// The pending file-rename operations, as the registry holds them (pairs of source and target).
std::vector<std::wstring> PendingFileRenames();
void ClearPendingFileRenames();

// A restart of the machine as far as Wine has one: pending renames and
// wininit.ini are carried out (running processes are not ended).
bool SimulateRestart();

// ---- calls recorded by the test helpers ---------------------------------------

// The test DLLs and programs append a line per call under
// HKEY_LOCAL_MACHINE "Software\QxTest\Calls" (values "0001", "0002", ...):
// "<what>|<module path>|<current directory>|<command line>".
struct RecordedCall {
    std::wstring what;
    std::wstring module;
    std::wstring directory;
    std::wstring commandLine;
};
std::vector<RecordedCall> RecordedCalls();
void ClearRecordedCalls();

// ---- services ---------------------------------------------------------------

// Registers a kernel-driver service, started on demand, through the service
// manager (an entry written into the registry alone stays unknown to it).
bool CreateDriverService(const std::wstring& name, const std::wstring& binaryPath);
bool ServiceExists(const std::wstring& name);
void DeleteServiceIfPresent(const std::wstring& name);

// The system folder's path, as this 32-bit process names it.
std::wstring SystemFolder();

// A shell folder by CSIDL (SHGetFolderPathW), as this 32-bit process names it; "" when unknown.
std::wstring ShellFolderPath(int csidl);

// Splits a text at a separator.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator);

// ---- links ----------------------------------------------------------------
//
// Makes link a folder link to target with what the system offers: a junction
// on Windows; under Wine, which cannot make links from Windows code, a
// symbolic link made on the host side of the prefix with the host's "ln",
// started through Wine's "\\?\unix\" path form (Wine then reports the link
// as a reparse point, 0x410, with tag 0, and a handle opened on it follows it).
// false when neither works. A host link cannot be deleted from Windows code
// under Wine: RemoveFolderLink removes it from the host side again.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
void RemoveFolderLink(const std::wstring& link);
// The same for a file, under Wine only (false elsewhere). Wine shows a host
// link to a file as that file (0x20, one link) and a link to a missing file
// not at all: target must exist while the link is made (it may be deleted
// afterwards, leaving the link pointing nowhere), and again when the link is
// removed, which is waited for until the link is gone.
bool MakeHostFileLink(const std::wstring& link, const std::wstring& target);
void RemoveHostFileLink(const std::wstring& link);

// The host's path of a path of the prefix ("" when not under Wine), and a host
// program started with arguments (each quoted); there is no Windows process
// to wait for: the caller watches for its effect.
std::string HostPath(const std::wstring& path);
bool StartHostProgram(const wchar_t* program, const std::vector<std::string>& arguments);


} // namespace qxtest
