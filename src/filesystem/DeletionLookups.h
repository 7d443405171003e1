#pragma once
// Lookups that keep the per-path tests of the deletion primitives cheap when
// a run meets thousands of paths: the queue's duplicate test, and the test
// for the running program's own file. Each gives the answers of the plain
// comparison it replaces.
#include <windows.h>
#include "filesystem/RemoveArray.h"
#include "util/TextSet.h"

// The paths of a deletion queue (a CRemoveArray of wide strings), compared as
// whole strings ignoring the case of ASCII letters. The index follows the
// queue by its count: entries appended since the last question are taken in
// then, and a queue that shrank (it was drained) is taken in afresh.
class CPendingDeletionIndex {
public:
    CPendingDeletionIndex();
    virtual ~CPendingDeletionIndex();

    BOOL IsQueued(const CRemoveArray& queue, const wchar_t* path);
    // Forgets everything; called when the queue is emptied.
    void Reset();

private:
    CPendingDeletionIndex(const CPendingDeletionIndex&);
    CPendingDeletionIndex& operator=(const CPendingDeletionIndex&);

    // FALSE when the index cannot hold the queue (memory ran out).
    BOOL CatchUp(const CRemoveArray& queue);

    CTextSet paths;
    int indexed;            // queue entries [0, indexed) are in paths
    BOOL failed;            // memory ran out: the queue is compared entry by entry
};

// The names the running program's file goes by in its folder: its name as
// the module path gives it, its short name and its long name. A path can name
// that file only when its last component is one of these (trailing dots and
// spaces aside, which the file system drops); any other path is not it,
// without asking the file system.
class COwnProgramNames {
public:
    COwnProgramNames();
    virtual ~COwnProgramNames() {}

    BOOL MayName(const wchar_t* ownModulePath, const wchar_t* path);

private:
    void Learn(const wchar_t* ownModulePath);

    BOOL known;                     // learnt while the program's file existed
    wchar_t learntFrom[MAX_PATH];   // the module path the names belong to
    wchar_t givenName[MAX_PATH];
    wchar_t shortName[MAX_PATH];
    wchar_t longName[MAX_PATH];
};
