#pragma once
// The system's list of file operations for the next start on the NT family:
// HKEY_LOCAL_MACHINE "System\CurrentControlSet\Control\Session Manager",
// value "PendingFileRenameOperations", a REG_MULTI_SZ of pairs. The first
// string of a pair is a path in its NT form ("\??\C:\dir\file"), the second
// is empty for a deletion and names the new path for a rename; one more
// empty string ends the list.
//
// MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT reads and rewrites the whole
// value for every path it adds, so that n paths cost n rewrites of a growing
// value. This list is read once, takes any number of deletions in memory and
// is written back once, in the form MoveFileExW writes.
#include <windows.h>
#include "util/TextSet.h"

// Room for a path in its NT form, terminator included.
const int kPendingPathChars = 1024;

// The NT form MoveFileExW writes for a path: "\??\" and the path's full path
// ("\??\UNC\server\share\..." for a network path; a "\\?\" or "\\.\" path
// keeps its text after the prefix). FALSE when there is no full path or it
// does not fit capacity.
BOOL GetPendingOperationPath(const wchar_t* path, wchar_t* ntPath, int capacity);

// How the list is written: RegSetValueExW unless a test stands in for it.
typedef LONG (WINAPI* PendingListWriteCall)(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                            DWORD bytes);

class CPendingFileOperations {
public:
    CPendingFileOperations();
    virtual ~CPendingFileOperations();

    // Opens the key for reading and writing and reads the list. FALSE when the
    // list cannot be rewritten as it stands: the key does not open so, the
    // value is not a REG_MULTI_SZ, or it does not consist of whole pairs (a
    // value the system may read otherwise is never reinterpreted). The
    // deletions already pending are known whenever the value could be read.
    BOOL Load();

    // TRUE when a deletion of ntPath is pending (in the list as read, or added
    // here), ignoring case as the file system does. FALSE also when the
    // question cannot be answered (memory ran out, or ntPath is not shorter
    // than kPendingPathChars).
    BOOL IsDeletionPending(const wchar_t* ntPath) const;

    // Appends the deletion pair of ntPath in memory; only after a Load that
    // succeeded. FALSE when memory ran out (nothing was added).
    BOOL AddDeletion(const wchar_t* ntPath);
    int GetAddedCount() const { return added; }

    // Writes the list with the added pairs at its end, in one write. The
    // registry's error code; ERROR_SUCCESS without a write when nothing was added.
    LONG Write(PendingListWriteCall write = NULL);

private:
    CPendingFileOperations(const CPendingFileOperations&);
    CPendingFileOperations& operator=(const CPendingFileOperations&);

    // Reads the value whole into text (used characters, no terminator added).
    LONG ReadValue(DWORD* type);
    // Finds the end of the pairs and learns the pending deletions. FALSE when
    // the text is not whole pairs followed by nothing but empty strings.
    BOOL ParsePairs();
    BOOL Reserve(DWORD chars);
    BOOL RememberDeletion(const wchar_t* upperNtPath);

    HKEY key;
    wchar_t* text;          // the pairs as read, then the added pairs (process heap)
    DWORD used;             // characters of text in use
    DWORD capacity;         // characters allocated
    CTextSet deletions;     // upper-cased NT forms of the pending deletions
    BOOL loaded;
    int added;
};
