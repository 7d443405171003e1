#pragma once
// The folders of the system and of every profile that no removal ever takes
// whole, whatever a record, an install location or a walk names: the root of
// every drive, the Windows folder, both Program Files folders and their
// Common Files, ProgramData, the Users folder and the all-users profile,
// every profile that ProfileList names, and each known folder of every
// profile (Desktop, Documents, AppData with Roaming, Local and LocalLow, the
// Start Menu with Programs and Startup). A folder is one of them when it is
// the same folder (its file number on its volume), however it is spelt: a
// short form, another case, a "\\?\" form or a link that leads to it.
//
// The list is made on first use and kept for the process.
#include <windows.h>

// The removal log says of such a folder RuleSystemOrProfileFolder.

// 1 when the open folder is one of them. path is the folder's path (a root
// is judged by its form).
BOOL IsKeptSystemFolder(HANDLE folder, const wchar_t* path);
// The same for a folder given by its path (opened here); 0 when it cannot be opened.
BOOL IsKeptSystemFolderPath(const wchar_t* path);

// 1 when the folder at path is one of the machine's own (a drive root, the
// Windows and system folders, the Program Files and Common Files folders,
// ProgramData, Users and the all-users profile), not a profile's: no standard
// user makes or replaces one of these, so no link on the way to a file counts
// there. (On Windows the folder rule says the same of them; under Wine, which
// makes every folder the prefix user's, only this does.) Asked of every
// folder on the way to a file, it compares full paths as the system names
// these folders (ignoring case), and opens nothing: a 32-bit program's system
// folder is another folder of the same name, seen as the program sees it; a
// machine folder spelt otherwise counts as any folder.
BOOL IsMachineFolderPath(const wchar_t* path);

// Gives every folder of the list to add, saying whether it is one of the
// machine's own. The system's answers by default.
typedef void (*KeptFolderSink)(const wchar_t* path, BOOL machineFolder, void* context);
typedef void (*KeptFolderLister)(KeptFolderSink add, void* context);
// Makes lister make the list (NULL: the system's) and forgets the list made
// so far; returns the lister used until now.
KeptFolderLister ReplaceKeptFolderLister(KeptFolderLister lister);
// The system's list, for a test lister that adds to it.
void ListSystemKeptFolders(KeptFolderSink add, void* context);
