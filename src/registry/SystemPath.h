#pragma once
// The agent's folders in the machine Path (NT family) or in autoexec.bat (9x
// family). Both are found by building them from the folder this program runs
// from: the agent's folder (suite folder + "zenqo\319\"), ";", and the suite
// folder itself, each with its trailing backslash.
#include <windows.h>

class CUnInstallDlg;

// Removes the agent's entries from the machine "Path" (HKLM, the Session
// Manager's "Environment" key), keeping its type and the case of the rest,
// and tells the running programs. 1 when the Path needed no change (also
// when it is missing, not a string, or could not be read whole, which leaves
// it alone) or was rewritten; 0 when this program's folder is unknown, the key
// cannot be opened or the write fails.
int RemoveAgentFromSystemPath();
int RemoveAgentFromSystemPathFor(const wchar_t* suiteFolder);

// Removes the line break and "set path=%PATH%;" line of the agent's entries
// from autoexec.bat in the system drive's root. The new content is written
// beside the file and then takes its place, so a failed write leaves the file
// as it was. 1 when the file is empty, holds no such line, or was rewritten;
// 0 otherwise. Files of the swap that cannot be deleted go through dlg.
int RemoveAgentFromAutoexec(CUnInstallDlg* dlg);
int RemoveAgentFromAutoexecFor(CUnInstallDlg* dlg, const wchar_t* suiteFolder, const wchar_t* autoexecPath);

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
// of the content goes. *size is the content's length in bytes. TRUE when changed.
BOOL EditAgentLineOutOfAutoexec(char* content, DWORD* size, const wchar_t* suiteFolder);
