#pragma once
// A set of wide texts with constant-time membership tests, for the walks that
// ask the same question for every one of thousands of paths or names.
//
// Texts are kept as comparison keys in an open-addressing table on the
// process heap that doubles before it is half full. Two texts are the same
// member when the set's comparison calls them equal:
//   TextCaseAscii      letters 'a' to 'z' and 'A' to 'Z' are the same, every
//                      other character only matches itself (the C locale's
//                      case-insensitive comparison)
//   TextCaseLikeLstrcmpi  what lstrcmpiW calls equal: the thread locale's
//                      comparison ignoring case, with its sort key as the key,
//                      so that for example "strasse" and "STRASSE" and also
//                      "Straße" are one member
// Allocation failures never raise: Add and Contains answer FALSE and the set
// stays as it was, so that a caller can fall back to its plain comparison.
// Each member has a number, for callers that keep data of their own beside it.
#include <windows.h>

enum TextComparison {
    TextCaseAscii = 1,
    TextCaseLikeLstrcmpi = 2,
};

class CTextSet {
public:
    explicit CTextSet(TextComparison comparison);
    virtual ~CTextSet();

    // Adds text (nothing happens when it is already a member). FALSE when
    // memory ran out or text is NULL; the text is then not a member. Members
    // are numbered 0, 1, ... in the order they were first added; *number
    // (when given) receives the text's, or -1 on FALSE.
    BOOL Add(const wchar_t* text, int* number = NULL);
    // Sets *member. FALSE, with *member FALSE, when the question could not be
    // answered (text is NULL, or memory ran out for a long text's key).
    BOOL Contains(const wchar_t* text, BOOL* member) const;
    // The member number of text; -1 when it is no member or the question
    // could not be answered.
    int NumberOf(const wchar_t* text) const;
    int GetCount() const { return count; }
    void Clear();

private:
    CTextSet(const CTextSet&);
    CTextSet& operator=(const CTextSet&);

    struct Slot {
        DWORD hash;
        DWORD keyBytes;
        BYTE* key;          // NULL for a free slot
        int number;         // the member's number
    };

    // Sets *number to text's member number, or -1; FALSE when the question
    // could not be answered.
    BOOL Lookup(const wchar_t* text, int* number) const;
    // The slot that holds the key, or the free slot where it would go.
    Slot* Find(const BYTE* key, DWORD keyBytes, DWORD hash) const;
    BOOL Grow();

    TextComparison comparison;
    Slot* slots;
    int capacity;           // a power of two, or 0 before the first Add
    int count;
};
