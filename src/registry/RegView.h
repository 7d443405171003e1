#pragma once
// The registry's views under WOW64 as one type. A view is passed on as a
// value, never chosen by picking one of two copied functions, and this is the
// one place that turns it into the access flag, opens a key in it and deletes
// one by name in it. The values are the access flags themselves, so that a
// view goes unchanged wherever a REGSAM view is taken (the removal log, the
// link-safe opens of registry/RegWalk).
#include <windows.h>

enum RegView {
    RegViewDefault = 0,                 // the program's own view, with no flag
    RegView32 = KEY_WOW64_32KEY,
    RegView64 = KEY_WOW64_64KEY,
};

// The two views, the 32-bit one first.
extern const RegView kBothRegViews[2];

// The access flag of view: 0 for the default view, and for every view when
// the program does not run under WOW64 (where there is one view only).
REGSAM RegViewFlag(RegView view);

// RegOpenKeyExW of root\subKey in view. Returns the registry error code;
// *result is NULL on failure.
LONG OpenRegKeyInView(RegView view, REGSAM access, HKEY root, const wchar_t* subKey, HKEY* result);

// Deletes root\subKey, which must have no subkeys, in view, by name (not for
// walks below keys that a user can write: those delete as opened, see
// DeleteRegKeyAsOpened). Where the system has no deletion in a view (the 9x
// family, 32-bit Windows XP) the one view there is is used. Returns the
// registry error code.
LONG DeleteRegKeyInView(RegView view, HKEY root, const wchar_t* subKey);
