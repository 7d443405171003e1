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

// What a folder walk does with one entry of a listing.
enum TreeEntryKind {
    TreeEntrySkip,      // "." and ".."
    TreeEntryLink,      // a reparse point (junction, mount point, symbolic link): never entered
    TreeEntryFolder,
    TreeEntryFile,
};
TreeEntryKind ClassifyTreeEntry(const WIN32_FIND_DATAW& entry);

// 1 when any folder on the way to path (path itself not included, the drive
// root not tested) is a reparse point, or when the path is too long to be
// tested. A walk that started there could be led anywhere.
BOOL ParentCrossesReparsePoint(const wchar_t* path);
