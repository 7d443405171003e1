#pragma once
// One copy, taken when the removal starts, of the registry inputs that removal
// steps read after the registration clean-up has already deleted their keys:
// the install records, the recorder-player and authoring-tool values, the
// SMT shortcut title and list, and the suite folder that the Add/Remove
// Programs entry records (stage 3 deletes the entry, the PATH clean-up of
// stage 7 needs the folder). Steps that read these use the copy once it is
// taken, and the live registry otherwise.
#include <windows.h>
#include "filesystem/InstallRecordTree.h"
#include "filesystem/RemoveArray.h"

const int kToolValueChars = 260;

// A string value as a step reads it: whether the read succeeded, and the text.
struct SnapshotValue {
    BOOL read;
    wchar_t text[kToolValueChars + 1];
};

// HKEY_CURRENT_USER "software\zenqo\RecorderPlayback"
struct RecorderPlaybackValues {
    BOOL keyOpened;
    SnapshotValue playerShortcut;   // "player_shortcut"
    SnapshotValue startPlayer;      // "rp_start_player"
    SnapshotValue startDir;         // "rp_start_dir"
    SnapshotValue msiAuthor;        // "MSIAuthor"
    SnapshotValue olAuthor;         // "OLAuthor"
};

// "Software\Zenqo\QXAS" "Path", machine-wide (32-bit view) first, then per user.
struct QxasValues {
    BOOL keyOpened;
    SnapshotValue path;
};

const int kSmtTitleChars = 512;

// HKEY_CURRENT_USER "Software\zenqo\SMTShortcut" "Title" and the
// HKEY_LOCAL_MACHINE "SOFTWARE\Zenqo\SMTShortcut" "Short-Cut1", "Short-Cut2", ... list.
struct SmtShortcutValues {
    BOOL titleRead;
    wchar_t title[kSmtTitleChars + 1];
    CRemoveArray files;             // heap strings, up to the first missing number
};

void ReadRecorderPlaybackValues(RecorderPlaybackValues* values);
void ReadQxasValues(QxasValues* values);
void ReadSmtShortcutValues(SmtShortcutValues* values);  // frees earlier list entries first
void FreeSmtShortcutValues(SmtShortcutValues* values);

class CSuiteSnapshot {
public:
    CSuiteSnapshot();
    virtual ~CSuiteSnapshot();

    void Take();
    BOOL IsTaken() const { return taken; }

    CRecordTree records;
    RecorderPlaybackValues recorder;
    QxasValues qxas;
    SmtShortcutValues smt;
    wchar_t meetingClientFolder[MAX_PATH];  // the entry's "UninstallString" folder, "" when none

    // Which copied tool values have served a tool's uninstaller already: a copy
    // serves once, later calls read the registry as it is now (so a tool that
    // is still registered then is started again, one already removed is not).
    BOOL msiAuthorServed;
    BOOL olAuthorServed;
    BOOL qxasServed;

private:
    CSuiteSnapshot(const CSuiteSnapshot&);
    CSuiteSnapshot& operator=(const CSuiteSnapshot&);
    BOOL taken;
};
