#pragma once
// The native file calls that act on an entry relative to a folder handle,
// bound at run time from ntdll: a folder that is held open stays the folder
// that was checked, whatever its path names meanwhile. Systems without them
// (the 9x family) have no such calls: every function then fails with
// ERROR_CALL_NOT_IMPLEMENTED and callers fall back to paths.
#include <windows.h>

// TRUE when the calls are there.
BOOL HasRelativeFileCalls();

// Opens the entry name (nameChars characters, no separators) of the open
// folder with access and share. The entry itself is opened, never what a
// reparse point names. directory: 1 only a folder, -1 only a file, 0 either.
// Returns a Win32 error code (ERROR_SUCCESS with *opened set).
DWORD OpenEntryBelow(HANDLE folder, const wchar_t* name, int nameChars, ACCESS_MASK access, DWORD share,
                     int directory, HANDLE* opened);

// What the listing of an open folder says of one of its entries.
enum ListedEntry {
    EntryListed,      // *attributes and *fileNumber are set
    EntryNotListed,   // the folder holds no entry of that name
    EntryUnknown,     // the listing cannot tell (no native calls, or a file
                      // system that keeps the mask of a handle's first listing)
};

// The attributes and the file number of the entry name in the open folder,
// as the folder's own listing gives them (Wine reports a folder link only
// there: a handle opened on one follows it).
ListedEntry ReadListedEntry(HANDLE folder, const wchar_t* name, int nameChars, DWORD* attributes,
                            LONGLONG* fileNumber);

// The file number of an open file or folder (unique on its volume).
BOOL ReadFileNumber(HANDLE handle, LONGLONG* fileNumber);

// Marks the open entry for deletion when its last handle closes (a folder
// only when empty). Returns a Win32 error code.
DWORD MarkForDeletion(HANDLE handle);

// Replaces the attributes of the open entry (0 is taken as "normal").
// Returns a Win32 error code.
DWORD SetAttributesOf(HANDLE handle, DWORD attributes);
