#include "registry/PackedGuid.h"
#include <wchar.h>

namespace {

// Where each digit of the brace form comes from in the packed form, in the
// order of the brace form's digits: each of the first three groups reversed,
// then the last 16 digits as pairs with their two digits swapped.
const int kPackedIndexOfBracedDigit[kPackedGuidChars] = {
    7, 6, 5, 4, 3, 2, 1, 0, 11, 10, 9, 8, 15, 14, 13, 12,
    17, 16, 19, 18, 21, 20, 23, 22, 25, 24, 27, 26, 29, 28, 31, 30,
};

// Positions count the opening brace as 0, so the dash after the first eight digits is at 9.
BOOL IsDashPosition(int position)
{
    return position == 9 || position == 14 || position == 19 || position == 24;
}

BOOL IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

wchar_t UpperHexDigit(wchar_t c)
{
    return (c >= L'a' && c <= L'f') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Copies a packed code in upper case; FALSE when it is not 32 hexadecimal digits.
BOOL NormalisePacked(const wchar_t* packed, wchar_t* upper)
{
    if (!packed)
        return FALSE;
    // A terminator is no hexadecimal digit, so a short string ends the loop before anything past
    // it is read.
    for (int i = 0; i < kPackedGuidChars; ++i) {
        if (!IsHexDigit(packed[i]))
            return FALSE;
        upper[i] = UpperHexDigit(packed[i]);
    }
    upper[kPackedGuidChars] = L'\0';
    return packed[kPackedGuidChars] == L'\0';
}

} // namespace

void PackedGuidToBraced(const wchar_t* packed, wchar_t* braced)
{
    // Advances on digit positions alone: 38 characters less two braces and four dashes leave the
    // 32 table entries. A packed code starting "87654321" comes out as "{12345678-".
    int digit = 0;
    for (int position = 0; position < kBracedGuidChars; ++position) {
        if (position == 0)
            braced[position] = L'{';
        else if (position == kBracedGuidChars - 1)
            braced[position] = L'}';
        else if (IsDashPosition(position))
            braced[position] = L'-';
        else
            braced[position] = packed[kPackedIndexOfBracedDigit[digit++]];
    }
    braced[kBracedGuidChars] = L'\0';
}

BOOL BracedGuidToPacked(const wchar_t* braced, wchar_t* packed)
{
    // Emptied before any check, so each refusal leaves an empty result. The two buffers must
    // therefore not be the same one.
    packed[0] = L'\0';
    if (!braced || braced[0] != L'{' || braced[kBracedGuidChars - 1] != L'}' || braced[kBracedGuidChars] != L'\0')
        return FALSE;
    // Digits are collected here because they arrive out of order; packed is filled once the whole
    // text has passed.
    wchar_t digits[kPackedGuidChars + 1];
    int digit = 0;
    for (int position = 1; position < kBracedGuidChars - 1; ++position) {
        wchar_t c = braced[position];
        if (IsDashPosition(position)) {
            if (c != L'-')
                return FALSE;
        } else {
            if (!IsHexDigit(c))
                return FALSE;
            digits[kPackedIndexOfBracedDigit[digit++]] = UpperHexDigit(c);
        }
    }
    digits[kPackedGuidChars] = L'\0';
    for (int i = 0; i <= kPackedGuidChars; ++i)
        packed[i] = digits[i];
    return TRUE;
}

BOOL IsPackedGuidName(const wchar_t* name, DWORD reportedLength)
{
    if (!name || reportedLength != static_cast<DWORD>(kPackedGuidChars))
        return FALSE;
    for (int i = 0; i < kPackedGuidChars; ++i) {
        if (!IsHexDigit(name[i]))
            return FALSE;
    }
    return name[kPackedGuidChars] == L'\0';
}

BOOL IsPermanentClientName(const wchar_t* packed)
{
    if (!packed)
        return FALSE;
    for (int i = 0; i < kPackedGuidChars; ++i) {
        if (packed[i] != L'0')
            return FALSE;
    }
    return packed[kPackedGuidChars] == L'\0';
}

BOOL IsProductCodeName(const wchar_t* name, DWORD reportedLength)
{
    return IsPackedGuidName(name, reportedLength) && !IsPermanentClientName(name);
}

CPackedCodeSet::CPackedCodeSet() : codes(TextCaseAscii)
{
}

CPackedCodeSet::~CPackedCodeSet()
{
}

BOOL CPackedCodeSet::Add(const wchar_t* packed)
{
    wchar_t key[kPackedGuidChars + 1];
    return NormalisePacked(packed, key) && codes.Add(key);
}

BOOL CPackedCodeSet::Contains(const wchar_t* packed) const
{
    wchar_t key[kPackedGuidChars + 1];
    BOOL member = FALSE;
    return NormalisePacked(packed, key) && codes.Contains(key, &member) && member;
}
