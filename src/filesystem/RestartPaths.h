#pragma once
// What stage 10 hands to the system for each entry of the queue, so that
// nothing another user can steer is deleted with the system's rights at the
// next start. A path is steered when a folder on its way is replaced by a
// link after the run (for example C:\ZENQO made a link to another user's
// Documents): the deletion at the next start then takes whatever the link
// leads to. So an entry is scheduled by its path only when nobody but the
// administrators and the system can change the folders on its way
// (ContainingFolderChainIsProtected). Otherwise it is moved, a rename on its
// volume and never a copy, into the program's own folder (filesystem/
// PrivateFolder.h), which only the administrators may change, and that
// place is scheduled. An entry that cannot be moved (held without delete
// sharing) is scheduled by its path only once the suite's folders on its way
// (from the first whose name holds the brand word down) have an
// administrators-only, protected access list with Administrators as owner;
// folders above them that another user besides the running one could replace
// cannot be made safe without taking them from their owner, and the entry is
// then left for the next run. A queued folder that is empty once its files
// have moved out goes at once. A queued link is never handed over: it leads
// elsewhere.
//
// Nothing is moved before stage 10: a run cancelled before it leaves every
// file where it was, for the next run to find.
#include <windows.h>

class CUnInstallDlg;

// The path to schedule for entry (an element of pendingDeletions that the
// stage's own filters let through): entry itself, or its new place copied into
// buffer; NULL when nothing is to be scheduled for it (gone now, or kept,
// logged with its rule).
const wchar_t* PathToScheduleAtRestart(CUnInstallDlg* dlg, const wchar_t* entry, wchar_t* buffer, int capacity);

// Ends the stage: lets go of the private folders and schedules each that
// still holds files, after them. TRUE when it scheduled one.
BOOL EndScheduleAtRestart(CUnInstallDlg* dlg);

// ---- the decision for an entry that cannot be moved, as a table -------------

// One folder on the entry's way, from the first that another user could have
// made down to the entry's folder (the entry itself when it is a folder).
struct WayFolder {
    BOOL holdsBrand;           // its name holds the brand word
    BOOL othersMayReplace;     // someone besides the administrators, the system and the running user could
                               // rename or replace what is below it
};

// The index of the first folder to make administrators-only: that of the
// first folder whose name holds the brand word, or count when none does; -1
// when a folder above it could be replaced by another user (nothing then
// makes the path safe).
int FirstFolderToSecure(const WayFolder* folders, int count);
