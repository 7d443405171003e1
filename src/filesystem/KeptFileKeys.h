#pragma once
// The file keys that the records which stay list, as the sharing test of the
// install records compares them: each name through its short form
// (GetShortPathNameW, the name itself when that fails), ignoring case as
// lstrcmpiW does. File keys are bare file names, so their short forms are
// taken relative to the process's current folder.
//
// A conversion is only asked for where it can change the answer: a bare name
// that no entry of the current folder carries cannot be converted and stands
// for itself. The entries of the current folder are read once per collection.
#include <windows.h>
#include "util/TextSet.h"

class CKeptFileKeys {
public:
    CKeptFileKeys();
    virtual ~CKeptFileKeys() {}

    // Empties the set for a collection in the current folder.
    void Begin();
    void Add(const wchar_t* valueName);
    // A record set that could not be read (or not in time) might list any
    // file: every key counts as kept.
    void KeepEverything();
    // TRUE when every key counts as kept: the records that stay were not all
    // read, or memory ran out while collecting.
    BOOL KeepsEverything() const { return everything || failed; }

    // TRUE when the process's current folder is no longer the one the set was
    // collected in, so that short forms may differ now.
    BOOL IsStale() const;
    // 1 when the short form of fileKey is one of the collected ones. Also 1
    // when memory ran out while collecting or asking: the file stays.
    BOOL Lists(const wchar_t* fileKey) const;

private:
    CKeptFileKeys(const CKeptFileKeys&);
    CKeptFileKeys& operator=(const CKeptFileKeys&);

    void ReadCurrentFolder();
    // GetShortPathNameW's form of name, relative to the current folder.
    void ShortFormOf(const wchar_t* name, wchar_t* out) const;

    CTextSet forms;
    BOOL everything;
    BOOL failed;
    wchar_t folder[MAX_PATH];       // the current folder of the collection; "" when unknown
    CTextSet folderEntries;         // names of the current folder's entries
    BOOL folderRead;                // folderEntries holds every entry of folder
};
