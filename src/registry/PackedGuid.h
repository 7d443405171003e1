#pragma once
// Windows Installer's packed GUIDs: the 32 hexadecimal digits without braces or
// dashes under which it names products, upgrade codes and components in the
// registry, and the set of the suite's product codes met during a run.
#include <windows.h>
#include "util/TextSet.h"

const int kPackedGuidChars = 32;                    // digits, without the terminator
const int kBracedGuidChars = 38;                    // "{" 8-4-4-4-12 "}", without the terminator

// Writes the brace form of a packed code: braced receives 38 characters and a
// terminator. packed must hold 32 characters; it is not validated (callers
// pass only names that IsPackedGuidName accepted).
void PackedGuidToBraced(const wchar_t* packed, wchar_t* braced);

// Writes the packed form (32 characters and a terminator) of a brace GUID.
// Returns FALSE, with packed empty, when braced is not a 38-character brace GUID.
BOOL BracedGuidToPacked(const wchar_t* braced, wchar_t* packed);

// A name read from the registry that is a packed code: exactly 32 hexadecimal
// digits, and its reported length is its string length (an embedded NUL makes
// the two differ).
BOOL IsPackedGuidName(const wchar_t* name, DWORD reportedLength);

// The all-zero code: Windows Installer's mark of a permanent component, never
// a product.
BOOL IsPermanentClientName(const wchar_t* packed);

// A packed code that may stand for a product: IsPackedGuidName and not all-zero.
BOOL IsProductCodeName(const wchar_t* name, DWORD reportedLength);

// A set of packed codes, compared without regard to case (a CTextSet of
// their upper-case forms); when memory runs out a code is not added (Add
// answers FALSE).
class CPackedCodeSet {
public:
    CPackedCodeSet();
    virtual ~CPackedCodeSet();
    // Adds a packed code (32 hexadecimal digits); other text is refused.
    BOOL Add(const wchar_t* packed);
    BOOL Contains(const wchar_t* packed) const;
    int Count() const { return codes.GetCount(); }
    void Clear() { codes.Clear(); }

private:
    CPackedCodeSet(const CPackedCodeSet&);
    CPackedCodeSet& operator=(const CPackedCodeSet&);

    CTextSet codes;
};
