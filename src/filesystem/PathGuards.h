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

// 1 when the path, as the system resolves it ("." and ".." components taken
// out), contains word after ASCII upper-casing. A path that cannot be
// resolved within MAX_PATH characters never passes.
BOOL ResolvedPathContains(const wchar_t* path, const wchar_t* upperWord);

// What a folder walk does with one entry of a listing.
enum TreeEntryKind {
    TreeEntrySkip,      // "." and ".."
    TreeEntryLink,      // a reparse point (junction, mount point, symbolic link): never entered
    TreeEntryFolder,
    TreeEntryFile,
};
TreeEntryKind ClassifyTreeEntry(const WIN32_FIND_DATAW& entry);

// 1 when the folder itself, or any folder on the way to it, is a reparse
// point. A walk that started there could be led anywhere.
BOOL PathCrossesReparsePoint(const wchar_t* path);
