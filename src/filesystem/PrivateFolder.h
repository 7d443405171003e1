#pragma once
// Folders of the program's own making that only Administrators and SYSTEM may
// enter or change: made fresh by this run (a name nobody else holds, never a
// folder that was already there), with a protected access list and
// Administrators as owner, and held open without delete sharing until they
// are released, so that nobody can rename or replace them meanwhile.
//
// What a user could have planted beside a suite component is never found
// from here: copies of components are loaded and started from a private
// folder instead of their own. A file that must wait for the restart can be
// moved into one, out of a folder that a user could swap for a link.
// There is one for each volume, at its root ("X:\qxcliun-private.<process
// id>.<n>", hidden), so that what is moved into it stays on its volume.
#include <windows.h>

// The private folder of this run on the volume of path ("X:\..." or
// "\\?\X:\..."), made on first use, copied into folder. FALSE when path names
// no drive letter or no folder could be made there.
BOOL GetPrivateFolderFor(const wchar_t* path, wchar_t* folder, int capacity);

// 1 when path lies inside a private folder of this run (apart ones included).
BOOL IsInPrivateFolder(const wchar_t* path);

// A private folder apart from the ones above, for what outlives them (the
// trace library's copy lives as long as the process): made and held the same
// way on the volume of path, but never listed, released or reused with them.
// FALSE when none could be made (or too many are in use).
BOOL MakeApartPrivateFolder(const wchar_t* path, wchar_t* folder, int capacity);

// Lets go of a folder of MakeApartPrivateFolder and removes it when it is
// empty. FALSE when it is still there (what it holds waits for the restart).
BOOL RemoveApartPrivateFolder(const wchar_t* folder);

// Calls stillHolds for each private folder of this run that is not empty (its
// files wait for the restart), in the order the folders were made.
typedef void (*PrivateFolderVisitor)(const wchar_t* folder, void* context);

// Lets go of every private folder of this run: each is closed and removed when
// it is empty; stillHolds is called for each that is not (NULL: none is).
// Later calls of GetPrivateFolderFor make new folders.
void ReleasePrivateFolders(PrivateFolderVisitor stillHolds, void* context);

// The access list and owner every private folder is made with, as SDDL:
// SYSTEM and Administrators only, protected from inheritance.
extern const wchar_t kPrivateFolderSddl[];
