#pragma once
// Bounded copies and appends into fixed wide-character buffers.
//
// A buffer of N characters holds at most N - 1 characters and a terminating
// zero. Every function cuts silently at that size and tells whether the whole
// text fitted; a caller that builds a path must not act on a cut one.
#include <windows.h>

// Copies src into dst (capacity in characters). Returns TRUE when all of src fitted.
// A null src copies an empty text. dst is always terminated when capacity > 0.
BOOL BoundedCopy(wchar_t* dst, int capacity, const wchar_t* src);

// Appends src to the text already in dst. Returns TRUE when all of src fitted.
BOOL BoundedAppend(wchar_t* dst, int capacity, const wchar_t* src);

// Narrow forms, for the remote-access and HTTP side.
BOOL BoundedCopyA(char* dst, int capacity, const char* src);
BOOL BoundedAppendA(char* dst, int capacity, const char* src);

// Joins folder, "\" and name into dst. Returns TRUE when the whole path fitted.
BOOL JoinPath(wchar_t* dst, int capacity, const wchar_t* folder, const wchar_t* name);

// Cuts text at its last backslash (the backslash goes too). Returns FALSE, and
// leaves the text as it was, when there is no backslash.
BOOL CutAtLastBackslash(wchar_t* text);

// Case-insensitive whole-string comparison in the invariant locale.
BOOL EqualsIgnoreCaseInvariant(const wchar_t* a, const wchar_t* b);

// Length of a wide text, at most limit characters.
int BoundedLength(const wchar_t* text, int limit);

// Writes format into dst with its first "%s" replaced by argument. Returns TRUE
// when the whole result fitted.
BOOL FormatOneArgument(wchar_t* dst, int capacity, const wchar_t* format, const wchar_t* argument);
