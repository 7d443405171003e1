#pragma once
// Hands the paths that could not be deleted during the run to the system for
// deletion at the next start, and empties the list.
class CUnInstallDlg;

// Pending file-rename operations on the NT family, wininit.ini "[rename]" on
// the 9x family. Sets restartNeeded when anything was scheduled. A path that
// cannot be judged or written whole (too long for its buffer, or not held by
// the ANSI code page on the 9x family) is left out.
void ScheduleDeferredDeletions(CUnInstallDlg* dlg);
