#pragma once
// Hands the paths that could not be deleted during the run to the system for
// deletion at the next start, and empties the list.
class CUnInstallDlg;

// Pending file-rename operations on the NT family, wininit.ini "[rename]" on
// the 9x family. Sets restartNeeded when anything was scheduled.
void ScheduleDeferredDeletions(CUnInstallDlg* dlg);
