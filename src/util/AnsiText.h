#pragma once
// Wide text into the ANSI code page, exactly or not at all: a character that
// the code page replaces by its default or a look-alike would name another
// file or program.
#include <windows.h>

// The arguments of WideCharToMultiByte for an exact conversion into codePage.
// The UTF code pages hold every character and accept neither the no-best-fit
// flag nor a used-default answer: the call fails when they are given.
struct AnsiConversion {
    DWORD flags;
    BOOL askUsedDefault;
};
AnsiConversion AnsiConversionFor(UINT codePage);

// Converts text into out (capacity in bytes, terminator included) in the
// system's ANSI code page. FALSE when it does not fit or a character has no
// exact form there.
BOOL ToExactAnsi(const wchar_t* text, char* out, int capacity);
