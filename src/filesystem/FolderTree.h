#pragma once
// Removal of folder trees, in two passes: the unregistration of the suite's
// COM servers found in the tree, then the deletion.
#include <windows.h>

class CUnInstallDlg;

enum TreeMode {
    // Empty the folder but keep it; nested folders ending in "\ZENQO" are
    // kept and emptied the same way, every other subfolder goes whole.
    KeepBrandFolders = 1,
    // Remove the contents, then the folder itself.
    RemoveWhole = 2,
};

// Both passes, with the current directory moved out of the tree in between.
void RemoveFolderTree(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode);

// Deletes the tree. Only folders whose upper-cased path contains "ZENQO" or
// "CONFLICT", as written and as resolved, are touched; entries whose path
// contains "CONNECT" stay. Links (name-surrogate reparse points: junctions,
// mount points, symbolic links; and reparse points whose tag is 0 or cannot be
// read) are never entered: a link inside the tree goes as a link, a walk that
// starts below a link in the brand part of its path does nothing. Each level
// is held open without delete sharing while it is listed, so that it cannot be
// swapped for a link meanwhile. Entries whose path does not fit 255
// characters are skipped. Returns the result of the last deletion made (0
// when nothing was done).
BOOL DeleteFolderTree(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode);

// Visits every file of a tree whose upper-cased path contains "ZENQO" and
// unregisters the suite's COM servers among them; deletes nothing. Walks
// with the same guards as DeleteFolderTree, links included.
void UnregisterFolderTree(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode);
