#include "filesystem/DeletionLookups.h"
#include "util/BoundedText.h"
#include <wchar.h>

namespace {

BOOL IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The last component of path into out, without the trailing dots, spaces and
// separators that the file system drops when it resolves the path. FALSE when
// it does not fit out (MAX_PATH characters).
BOOL LastComponent(const wchar_t* path, wchar_t* out)
{
    int end = lstrlenW(path);
    while (end > 0 && (path[end - 1] == L'.' || path[end - 1] == L' ' || IsSeparator(path[end - 1])))
        --end;
    int start = end;
    while (start > 0 && !IsSeparator(path[start - 1]))
        --start;
    if (end - start >= MAX_PATH)
        return FALSE;
    CopyMemory(out, path + start, (end - start) * sizeof(wchar_t));
    out[end - start] = L'\0';
    return TRUE;
}

} // namespace

// ---- the queue's duplicate test --------------------------------------------------

CPendingDeletionIndex::CPendingDeletionIndex() : paths(TextCaseAscii), indexed(0), failed(FALSE) {}

CPendingDeletionIndex::~CPendingDeletionIndex() {}

void CPendingDeletionIndex::Reset()
{
    paths.Clear();
    indexed = 0;
    failed = FALSE;
}

BOOL CPendingDeletionIndex::CatchUp(const CRemoveArray& queue)
{
    if (indexed > queue.GetCount()) {
        paths.Clear();
        indexed = 0;
    }
    for (; indexed < queue.GetCount(); ++indexed) {
        const wchar_t* queued = static_cast<const wchar_t*>(queue.GetAt(indexed));
        if (queued && !paths.Add(queued))
            return FALSE;
    }
    return TRUE;
}

BOOL CPendingDeletionIndex::IsQueued(const CRemoveArray& queue, const wchar_t* path)
{
    if (!path)
        return FALSE;
    if (!failed && !CatchUp(queue))
        failed = TRUE;
    BOOL member = FALSE;
    if (!failed && paths.Contains(path, &member))
        return member;
    for (int i = 0; i < queue.GetCount(); ++i) {
        const wchar_t* queued = static_cast<const wchar_t*>(queue.GetAt(i));
        if (queued && _wcsicmp(queued, path) == 0)
            return TRUE;
    }
    return FALSE;
}

// ---- the names of the program's own file -------------------------------------------

COwnProgramNames::COwnProgramNames() : known(FALSE)
{
    learntFrom[0] = givenName[0] = shortName[0] = longName[0] = L'\0';
}

void COwnProgramNames::Learn(const wchar_t* ownModulePath)
{
    BoundedCopy(learntFrom, MAX_PATH, ownModulePath);
    givenName[0] = L'\0';
    LastComponent(ownModulePath, givenName);
    wchar_t converted[MAX_PATH];
    DWORD length = GetShortPathNameW(ownModulePath, converted, MAX_PATH);
    // Names learnt while the file is missing are learnt again at the next
    // question, so that a file that appears later is still recognised.
    known = length > 0 && length < MAX_PATH;
    if (!known || !LastComponent(converted, shortName))
        BoundedCopy(shortName, MAX_PATH, givenName);
    length = GetLongPathNameW(ownModulePath, converted, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !LastComponent(converted, longName))
        BoundedCopy(longName, MAX_PATH, givenName);
}

BOOL COwnProgramNames::MayName(const wchar_t* ownModulePath, const wchar_t* path)
{
    if (!ownModulePath || !path)
        return FALSE;
    if (!known || lstrcmpW(learntFrom, ownModulePath) != 0)
        Learn(ownModulePath);
    wchar_t name[MAX_PATH];
    // A last component too long to hold is left to the full comparison.
    if (!LastComponent(path, name))
        return TRUE;
    return lstrcmpiW(name, givenName) == 0 || lstrcmpiW(name, shortName) == 0 || lstrcmpiW(name, longName) == 0;
}
