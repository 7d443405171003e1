#pragma once
// "/D": waits for a process, deletes a file and its empty brand folders.
//   /d <handle> <full path of the file>
// The handle, in decimal, is one this process inherited; the path is
// everything after the second space, unquoted, and may hold spaces.
#include <windows.h>

void DeleteAfterExit(const wchar_t* commandLine);

// ---- the pieces, for the tests -----------------------------------------------

const int kDeleteAfterExitPathChars = MAX_PATH;

// Splits the command line. *handleValue is the handle field's decimal value
// (0 when it has no digits). FALSE, with path empty, when the path field is
// not a full path ("X:\..." or "\\server\...") or does not fit: then nothing
// is deleted.
BOOL ParseDeleteAfterExit(const wchar_t* commandLine, long* handleValue, wchar_t* path, int capacity);

// The folders to try after the file, outermost last: up to three levels above
// path, the first two when they contain "Zenqo", the third when it contains
// "\Zenqo" (case-sensitive, on the whole path). Returns how many were written.
int BrandFoldersAbove(const wchar_t* path, wchar_t folders[3][kDeleteAfterExitPathChars], BOOL retry[3]);
