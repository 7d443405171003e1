#pragma once
// Windows' own protection of system files. A record or a walk may name a file
// that Windows protects; deleting it, or handing it to the system for deletion
// at restart (which then runs with the system's rights), would damage Windows.
#include <windows.h>

typedef BOOL (*ProtectedFileQuery)(const wchar_t* path);

// 1 when Windows File Protection guards path: "SfcIsFileProtected" of sfc.dll
// from the system folder, bound at run time on first use. Where the library
// or the entry is missing the answer is 0 (not protected).
BOOL IsProtectedSystemFile(const wchar_t* path);

// Makes query give the answers of IsProtectedSystemFile (NULL puts the
// system's answer back) and returns the query used until now, NULL for the
// system's. Tests supply the answer with it: not every system protects files.
ProtectedFileQuery ReplaceProtectedFileQuery(ProtectedFileQuery query);
