#pragma once
// The spelling of a path that its folders' listings give.
#include <windows.h>

// Copies path to out (capacity characters) with each component that exists
// spelt as its parent lists it, when the two differ in case only; the
// component then names the same entry, which the system found for the path as
// given. Everything else stays as given: the drive, short names, components
// that do not exist, and every path that is not a plain "X:\..." path (other
// forms, "/" separators, "." and ".." components, wildcard characters). The
// folder walks make their system calls in this spelling: under Wine a
// component spelt in another case than the listing's is looked up by reading
// its parent folder, at every call on every path below it. 0 (out empty) when
// path does not fit.
BOOL SpellAsListed(const wchar_t* path, wchar_t* out, int capacity);
