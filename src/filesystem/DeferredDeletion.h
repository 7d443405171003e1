#pragma once
// Hands the paths that could not be deleted during the run to the system for
// deletion at the next start, and empties the list.
#include "filesystem/PendingFileOperations.h"

class CUnInstallDlg;

// Pending file-rename operations on the NT family, wininit.ini "[rename]" on
// the 9x family. Sets restartNeeded when anything was scheduled. A path that
// cannot be judged or written whole (too long for its buffer, or not held by
// the ANSI code page on the 9x family) is left out. A path that the system
// deletes at the next start already (an earlier run's, compared as the
// system compares it) is not named again, and still asks for the restart.
// On the NT family the pending list is read once and written once, with
// MoveFileExW per path where the list cannot be rewritten as it stands
// (write stands in for the registry write in the tests).
void ScheduleDeferredDeletions(CUnInstallDlg* dlg, PendingListWriteCall write = NULL);
