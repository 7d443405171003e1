#pragma once
// The guards that every folder walk applies before it deletes anything, each
// in one place so that the walks share it.
#include <windows.h>

// 'a' to 'z' become upper case, everything else stays (at most 32767 characters).
void UppercaseAscii(wchar_t* text);

// 1 when an upper-cased path ends with the component "\ZENQO".
BOOL EndsWithBrandFolder(const wchar_t* upperPath);

// 1 when the upper-cased path contains one of the self-registering component names.
BOOL MatchesSelfRegisteringComponent(const wchar_t* path);

// 1 when the path contains upperWord after ASCII upper-casing, both as written
// and as the system resolves it ("." and ".." components taken out, a relative
// path completed from the current directory): "C:\Zenqo\..\Windows" does not
// contain "ZENQO". A path that cannot be resolved within MAX_PATH characters,
// or that still holds a "." or ".." component once resolved, never passes.
BOOL ResolvedPathContains(const wchar_t* path, const wchar_t* upperWord);

// The decision of ResolvedPathContains on the path as written and as the
// system resolved it (NULL: it could not): both must contain upperWord, and
// the resolved form must hold no "." or ".." component (Windows passes the
// "\\?\" forms on without resolving them).
BOOL ResolvedFormContains(const wchar_t* written, const wchar_t* resolved, const wchar_t* upperWord);

// 1 when a path holds a "." or ".." component (either separator), as the
// "\\?\" forms do, which the system passes on without resolving them.
BOOL HasDotComponent(const wchar_t* path);

// 1 when an entry with these attributes counts as a link: a reparse point
// whose tag is a name surrogate (junction, mount point, symbolic link), is 0,
// or could not be read (tagKnown 0). A reparse point with a known tag that is
// no name surrogate (a deduplicated, cloud-held or offloaded file or folder) is
// a file or folder like any other.
BOOL CountsAsLink(DWORD attributes, BOOL tagKnown, DWORD tag);

// Reads the attributes and the reparse tag of an open file or folder
// (GetFileInformationByHandleEx, bound at run time). 0 when the system lacks
// the call or the handle cannot answer.
BOOL ReadAttributeTag(HANDLE handle, DWORD* attributes, DWORD* tag);

// 1 when path is a link, or reports a reparse point whose tag cannot be read.
// The link itself is tested, never what it points to. Under Wine a folder
// link made on the host is a reparse point to path queries while a handle
// opened on it follows it, so both are asked.
BOOL PathIsLink(const wchar_t* path);

// TRUE when path names a folder that is there (or a link to one); FALSE for
// NULL, a file or nothing.
BOOL IsFolderPath(const wchar_t* path);

// What a folder walk does with one entry of a listing.
enum TreeEntryKind {
    TreeEntrySkip,      // "." and ".."
    TreeEntryLink,      // a link (see CountsAsLink): never entered
    TreeEntryFolder,
    TreeEntryFile,
};
// The listing's dwReserved0 holds the reparse tag of a reparse point.
TreeEntryKind ClassifyTreeEntry(const WIN32_FIND_DATAW& entry);

// 1 when the name of chars characters (a path component, not terminated)
// holds upperWord after ASCII upper-casing.
BOOL NameHoldsWord(const wchar_t* name, int chars, const wchar_t* upperWord);

// The length of the root of a full path: 3 for "X:\", that of
// "\\server\share\" for a share; 0 for every other form (a share named
// without its closing separator included).
int PathRootLength(const wchar_t* path);

// Answers a question about one folder (for the functions below).
typedef BOOL (*FolderQuery)(const wchar_t* folder, void* context);

// The length of the first folder of a full path that another user could have
// made or could replace: the first below the root of its volume ("X:\" or
// "\\server\share\", never made by a user) whose name holds "ZENQO" or
// "CONFLICT" (any case), or that replaceable says others may replace, whichever
// comes first. The path itself is judged too. 0 when there is none, or when the
// path names no root.
int FirstPlantableFolder(const wchar_t* resolvedPath, FolderQuery replaceable, void* context);

// 1 when isLink says that a parent of resolvedPath is a link. Only the parents
// from the first plantable folder (FirstPlantableFolder) downwards are asked,
// the part of the path a user could have planted; the path itself is not
// asked, nor anything above that folder (a relocated Program Files or a
// mounted volume above the suite is no reason to stay).
BOOL AnyPlantableParentIsLink(const wchar_t* resolvedPath, FolderQuery isLink, FolderQuery replaceable,
                              void* context);

// Whether another user could rename or replace what lies below folder, by the
// folder rule (PathLetsOthersChange for what is below), as a FolderQuery; never
// for one of the machine's own folders (filesystem/KeptFolders.h). token is
// the RunningToken to judge for (read once for a whole path), or NULL.
BOOL OthersMayReplaceBelow(const wchar_t* folder, void* token);

// AnyPlantableParentIsLink on the resolved form of path with PathIsLink; 1
// also when the path is too long to be tested. A walk that started there
// could be led anywhere.
BOOL ParentCrossesLink(const wchar_t* path);
