/*
 * Converts GUIDs between brace and packed form, checks names read from the registry, and keeps a
 * sorted set of packed codes. One index table drives both conversions, read in one direction and
 * written in the other. The set brings every code to upper case before it searches or stores, so
 * its ordinal comparison works without regard to case.
 */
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

CPackedCodeSet::CPackedCodeSet() : codes(NULL), count(0), capacity(0)
{
}

CPackedCodeSet::~CPackedCodeSet()
{
    Clear();
}

void CPackedCodeSet::Clear()
{
    // Resetting the pointer and capacity along with the count lets the set be filled again
    // afterwards.
    if (codes)
        HeapFree(GetProcessHeap(), 0, codes);
    codes = NULL;
    count = 0;
    capacity = 0;
}

// Binary search over the range from low up to, but not including, high. With three codes and a key
// equal to the last, middle 1 moves low to 2, then middle 2 moves high to 2, and index 2 is found.
// A key above all codes gives count, which is where Add inserts it.
int CPackedCodeSet::LowerBound(const wchar_t* key, BOOL* found) const
{
    int low = 0;
    int high = count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (wcscmp(codes[middle].digits, key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    *found = low < count && wcscmp(codes[low].digits, key) == 0;
    return low;
}

BOOL CPackedCodeSet::Add(const wchar_t* packed)
{
    wchar_t key[kPackedGuidChars + 1];
    if (!NormalisePacked(packed, key))
        return FALSE;
    BOOL found = FALSE;
    int at = LowerBound(key, &found);
    // A code already present counts as success, so FALSE means malformed text or no memory.
    if (found)
        return TRUE;
    if (count == capacity) {
        const int kFirstCapacity = 32;
        int grown = capacity ? capacity * 2 : kFirstCapacity;
        SIZE_T bytes = static_cast<SIZE_T>(grown) * sizeof(Code);
        void* block = codes ? HeapReAlloc(GetProcessHeap(), 0, codes, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
        // A failed HeapReAlloc leaves the old block valid, so the members change only after
        // success and the set keeps its codes.
        if (!block)
            return FALSE;
        codes = static_cast<Code*>(block);
        capacity = grown;
    }
    // Shifts from the end downwards, so no code is overwritten before it has been moved.
    for (int i = count; i > at; --i)
        codes[i] = codes[i - 1];
    for (int i = 0; i <= kPackedGuidChars; ++i)
        codes[at].digits[i] = key[i];
    ++count;
    return TRUE;
}

BOOL CPackedCodeSet::Contains(const wchar_t* packed) const
{
    wchar_t key[kPackedGuidChars + 1];
    if (!NormalisePacked(packed, key))
        return FALSE;
    BOOL found = FALSE;
    LowerBound(key, &found);
    return found;
}
