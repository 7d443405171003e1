#pragma once
// Fixtures shared by the file-system removal tests: trees built from a list,
// a file held open by another process, the fsprobe program and the state the
// tests leave behind in the prefix.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "TestSupport.h"

class CUnInstallDlg;

namespace fstest {

// Creates root and, below it, every entry: a name ending in "\" is a folder,
// any other a small text file (its folders are made as needed).
void MakeTree(const std::wstring& root, const std::vector<std::wstring>& entries);

// The elements of pendingDeletions, in order.
std::vector<std::wstring> Queued(CUnInstallDlg& dlg);

bool SameText(const std::wstring& a, const std::wstring& b);  // ignoring ASCII case
bool ContainsText(const std::vector<std::wstring>& list, const std::wstring& text);  // ignoring ASCII case

// The current directory, for comparison.
std::wstring CurrentDirectory();

// Holds a file open without sharing through filelocker.exe until the object goes.
class LockedFile {
public:
    explicit LockedFile(const std::wstring& path);
    bool IsHeld() const { return held; }
    void Release();
private:
    qxtest::BackgroundProcess locker;
    bool held;
};

// The link helpers of the shared test support, under the names these tests use.
using qxtest::HostPath;
using qxtest::MakeFolderLink;
using qxtest::MakeHostFileLink;
using qxtest::RemoveFolderLink;
using qxtest::RemoveHostFileLink;
using qxtest::StartHostProgram;

// ---- the folder rule's descriptors ------------------------------------------
//
// Wine makes every file's and folder's descriptor up from the Unix mode (owned
// by the prefix's user, who may do everything) and keeps none that is set:
// under Wine every folder lets "others" change it. While an object of this
// class lives, the folder rule reads the descriptors it supplies instead: an
// administrators-only one for every path, unless Set gave the path another.
class SuppliedDescriptors {
public:
    SuppliedDescriptors();
    ~SuppliedDescriptors();
    // sddl for exactly path (any case); "U" in an owner or entry stands for the running user.
    void Set(const std::wstring& path, const std::wstring& sddl);
    // Authenticated Users may modify path, as a folder made at the root of the system drive.
    void WritableByOthers(const std::wstring& path);
    // Another user owns path.
    void OwnedByAnotherUser(const std::wstring& path);
private:
    SuppliedDescriptors(const SuppliedDescriptors&);
    SuppliedDescriptors& operator=(const SuppliedDescriptors&);
};

// 1 when log has a line for action ("kept", "removed" ...) on what, with detail when given.
bool LogHas(const std::string& log, const char* action, const std::wstring& what, const wchar_t* detail = NULL);

// What one run of fsprobe printed.
struct ProbeRun {
    bool ran;
    bool win9x;
    bool restartNeeded;
    std::vector<std::wstring> queued;
    std::string output;
};
// Runs the probe program at exePath (a copy of fsprobe.exe) with arguments.
ProbeRun RunProbe(const std::wstring& exePath, const std::vector<std::wstring>& arguments);

// The pending deletions of the registry, as the paths they delete ("\??\" taken off).
// A pair that is not a deletion is returned as "<source> -> <target>".
std::vector<std::wstring> PendingDeletes();

// Keeps the process's current directory, the recorded calls and the pending
// file-rename operations of the prefix as they were before a test.
class PrefixStateGuard {
public:
    PrefixStateGuard();
    ~PrefixStateGuard();
private:
    std::wstring directory;
};

} // namespace fstest
