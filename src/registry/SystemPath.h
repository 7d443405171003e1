#pragma once
// The agent's folders in the machine Path (NT family) or in autoexec.bat (9x
// family). Both are found by building them from a suite folder: the agent's
// folder (suite folder + "zenqo\319\"), ";", and the suite folder itself,
// each with its trailing backslash. The suite folders tried are the folder
// this program runs from and the suite's install folders as recorded, so that
// a copy started from elsewhere finds them too.
#include <windows.h>
#include "filesystem/RemoveArray.h"

class CUnInstallDlg;

// Suite folders, each a full path ("X:\..." or "\\server\share...") with its
// trailing backslash, none twice (ignoring case), in the order added.
class CSuiteFolderList {
public:
    CSuiteFolderList();
    virtual ~CSuiteFolderList();
    // Adds folder, with a trailing backslash when it has none. FALSE when it is
    // not a full path, does not fit MAX_PATH or memory ran out; TRUE also when
    // it is listed already.
    BOOL Add(const wchar_t* folder);
    int GetCount() const { return folders.GetCount(); }
    const wchar_t* Get(int index) const { return static_cast<const wchar_t*>(folders.GetAt(index)); }
private:
    CSuiteFolderList(const CSuiteFolderList&);
    CSuiteFolderList& operator=(const CSuiteFolderList&);
    CRemoveArray folders;   // heap strings
};

// The suite folders of a run: the program's own folder; the folder of the
// Add/Remove Programs entry's "UninstallString" (from the run's snapshot once
// taken, since stage 3 deletes the entry, else from the registry); and for
// each install location the folder itself and the two above it (a product
// folder stands in the suite folder, or in the suite's brand folder within it).
void CollectSuiteFolders(CUnInstallDlg* dlg, CSuiteFolderList* folders);

// Removes the agent's entries of every suite folder from the machine "Path"
// (HKLM, the Session Manager's "Environment" key), keeping its type and the
// case of the rest, in one write, and tells the running programs. 1 when the
// Path needed no change (also when it is missing, not a string, or could not
// be read whole, which leaves it alone) or was rewritten; 0 when no suite
// folder is known, the key cannot be opened or the write fails.
int RemoveAgentFromSystemPath(CUnInstallDlg* dlg);
int RemoveAgentFromSystemPathFor(const CSuiteFolderList& folders);

// Removes the line break and "set path=%PATH%;" line of each suite folder's
// agent entries from autoexec.bat in the system drive's root. The new content
// is written beside the file and then takes its place, so a failed write
// leaves the file as it was. 1 when the file is empty, holds no such line, or
// was rewritten; 0 otherwise. Files of the swap that cannot be deleted go
// through dlg.
int RemoveAgentFromAutoexec(CUnInstallDlg* dlg);
int RemoveAgentFromAutoexecFor(CUnInstallDlg* dlg, const CSuiteFolderList& folders, const wchar_t* autoexecPath);

// ---- the pieces, for the tests -----------------------------------------------

// The folder of the running program, up to and including its last backslash.
BOOL GetSuiteFolderOfProgram(wchar_t* folder, int capacity);

// Removes the first occurrence of the agent's entries from a Path text that
// starts at the text's start or after a ";" and ends at a ";" or the text's
// end, together with the ";" in front of it. Matching ignores case; what stays
// keeps its case. TRUE when the text changed; removed then holds the entries
// as they stood (when given and large enough).
BOOL EditAgentEntriesOutOfPath(wchar_t* path, const wchar_t* suiteFolder, wchar_t* removed = NULL,
                               int removedCapacity = 0);

// The same for the 8-bit content of autoexec.bat (system code page): the
// first "\r\nset path=%PATH%;" + entries that ends at a line break or the end
// of the content goes. The content and the pattern are upper-cased the same
// way, character by character as the code page spells its letters. *size is
// the content's length in bytes. TRUE when changed.
BOOL EditAgentLineOutOfAutoexec(char* content, DWORD* size, const wchar_t* suiteFolder);

// Reads a string value "Path" of key whole: its type and its text, terminated
// at the size read, in buffer. FALSE when it is missing, not a string, holds
// text after an embedded zero (a rewrite would cut it) or keeps changing.
// afterSizeQuery, when given, runs between the size query and each read.
class CHeapBlock;
BOOL ReadWholePath(HKEY key, CHeapBlock* buffer, wchar_t** text, DWORD* type, void (*afterSizeQuery)(HKEY) = NULL);
