#pragma once
// The folders on the way to an entry that another user could have made or
// could replace, held while the entry is deleted or queued. They run from the
// first plantable folder of the path (FirstPlantableFolder: the first below
// the root whose name holds the brand word or "CONFLICT", or that the folder
// rule says others may replace) down to the folder asked for. Each is opened
// relative to the one above it, is shown to be no link (by its handle, and by
// its listing in the folder above, where Wine reports links), and stays open
// without delete sharing, so that it cannot be renamed or replaced while it
// is held. The folder above the first plantable one (or the folder asked for,
// when nothing on the way is plantable) is the base: opened by its path,
// following what links it lies below (a relocated Program Files or a mounted
// volume above the suite is no reason to stay), and never held against renaming.
//
// A chain asked for a folder below the one it holds keeps what the two share
// and opens only the rest: a walk of thousands of entries in a few folders
// opens each folder once.
#include <windows.h>
#include "util/RemovalLog.h"

enum ChainResult {
    ChainHeld,        // every folder held, none a link
    ChainLink,        // a plantable folder is a link (Problem names it)
    ChainMissing,     // a folder on the way is not there, or is a file
    ChainNotHeld,     // a folder could not be opened, or is held by another without sharing (Problem names it)
    ChainNotJudged,   // the path is no full path of a drive or a share, is too long, or keeps "." or ".."
};

class CHeldChain {
public:
    CHeldChain();
    virtual ~CHeldChain();

    // Holds the folders of folder's path as described above; what was held
    // before and is not on the way is let go. On failure nothing is held.
    ChainResult HoldDownTo(const wchar_t* folder);
    // The same for the folder that holds path (path cut at its last
    // backslash; "X:" taken as the root). ChainNotJudged for a bare name.
    ChainResult HoldFolderOf(const wchar_t* path);
    // Lets go of everything held.
    void Release();

    BOOL IsHeld() const { return base != NULL; }
    // The deepest folder held, and its resolved path ("X:\..." or
    // "\\server\share\..."); NULL and "" when nothing is held.
    HANDLE Folder() const;
    const wchar_t* FolderPath() const { return path; }
    // How many folders from the first plantable one down are held, and where
    // each is in FolderPath: FolderPath()[0..LevelEnd(i)) names level i, whose
    // own name is FolderPath()[LevelStart(i)..LevelEnd(i)).
    int LevelCount() const { return levelCount; }
    int LevelStart(int level) const { return levelStarts[level]; }
    int LevelEnd(int level) const { return levelEnds[level]; }
    HANDLE Level(int level) const { return levels[level]; }
    // The folder that holds level (the base for the first).
    HANDLE Above(int level) const { return level > 0 ? levels[level - 1] : base; }
    // The folder at which the last HoldDownTo stopped ("" when it held all).
    const wchar_t* Problem() const { return problem; }

private:
    CHeldChain(const CHeldChain&);
    CHeldChain& operator=(const CHeldChain&);

    ChainResult Build(const wchar_t* resolved, int length);
    ChainResult AddLevelsFrom(const wchar_t* resolved, int start, int length);
    ChainResult AddLevel(const wchar_t* resolved, int start, int end);
    void PopTo(int count);
    ChainResult Fail(ChainResult result, const wchar_t* resolved, int end);

    static const int kMaxLevels = 64;
    wchar_t path[MAX_PATH];
    HANDLE base;
    int baseLength;
    int levelCount;
    HANDLE levels[kMaxLevels];
    int levelStarts[kMaxLevels];
    int levelEnds[kMaxLevels];
    wchar_t problem[MAX_PATH];
};

// What the removal log says of an entry whose folders a chain could not hold
// (result other than ChainHeld and ChainMissing, for which it gives NULL: a
// missing folder holds nothing to remove).
RemovalRule WhyNotHeld(ChainResult result);

// The resolved form of a folder that a chain judges: the full path in the
// form "X:\..." or "\\server\share\..." without a trailing separator (a root
// keeps its own), "\\?\" forms taken back to those. FALSE when it has no such
// form, does not fit capacity, or keeps a "." or ".." component.
BOOL ResolveChainPath(const wchar_t* folder, wchar_t* resolved, int capacity);

// The folder that folder leads to, links followed (a relocated desktop or
// menu), in the resolved form above. FALSE when it cannot be opened or has no
// such form. Systems that cannot tell the final path give the folder as it is.
BOOL ResolveFolderLinks(const wchar_t* folder, wchar_t* resolved, int capacity);
