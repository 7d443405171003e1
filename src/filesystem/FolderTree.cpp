#include "filesystem/FolderTree.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/HeldChain.h"
#include "filesystem/HeldFolder.h"
#include "filesystem/KeptFolders.h"
#include "filesystem/ListedSpelling.h"
#include "filesystem/PathGuards.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/WalkWindow.h"
#include <shlobj.h>
#include <wchar.h>

namespace {

const int kGuardChars = 260;
const int kChildChars = 256;
const int kDeletePatternChars = 512;
const int kUnregisterPatternChars = 256;

enum TreePass {
    PassDelete,
    PassUnregister,
};

BOOL PassesGuard(const wchar_t* folder, TreePass pass)
{
    wchar_t copy[kGuardChars];
    if (!BoundedCopy(copy, kGuardChars, folder))
        return FALSE;
    if (ResolvedPathContains(copy, kBrandWordUpper))
        return TRUE;
    return pass == PassDelete && ResolvedPathContains(copy, kConflictWord);
}

BOOL WalkTree(CUnInstallDlg* dlg, const wchar_t* folder, const wchar_t* queuedForm, const wchar_t* upperForm,
              TreeMode mode, TreePass pass, CHeldChain* above);

// Holds the folders above a walk's top folder (filesystem/HeldChain.h).
// FALSE, with the reason logged by the deletion pass, when the walk must not run.
BOOL HoldFoldersAbove(CHeldChain* above, const wchar_t* folder, TreePass pass)
{
    ChainResult held = above->HoldFolderOf(folder);
    RemovalRule why = WhyNotHeld(held);
    if (why && pass == PassDelete)
        LogRemoval(ActionKept, KindFolder, folder, why);
    return held == ChainHeld;
}

// Lists one held level and acts on each entry. folder is spelt as listed;
// upperFolder is the upper-case copy of the folder as the walk was given it,
// from which the entries' upper-case copies are made. Returns the result of the
// last call made.
BOOL WalkLevel(CUnInstallDlg* dlg, const wchar_t* folder, const wchar_t* upperFolder, TreeMode mode, TreePass pass)
{
    wchar_t pattern[kDeletePatternChars];
    int patternChars = pass == PassDelete ? kDeletePatternChars : kUnregisterPatternChars;
    if (!BoundedCopy(pattern, patternChars, folder) || !BoundedAppend(pattern, patternChars, L"\\*.*"))
        return FALSE;

    WIN32_FIND_DATAW entry;
    CFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find.IsValid())
        return FALSE;

    BOOL result = FALSE;
    wchar_t child[kChildChars];
    // The tests read the upper-case copy, and an entry that must wait for the
    // restart is queued in it; the entry itself is acted on as listed: under
    // Wine a path whose case differs from the listing's is found by reading
    // its folder, which for every entry of a large folder made the walk
    // quadratic.
    wchar_t upperChild[kChildChars];
    // Every entry, the first one included, goes through the same tests: the
    // first is normally "." but need not be, and "." and ".." are skipped
    // wherever the listing puts them. The level's time window starts after
    // the first entry.
    BOOL firstEntry = TRUE;
    CWalkWindow window(CWalkWindow::WindowLater);
    for (;;) {
        TreeEntryKind kind = ClassifyTreeEntry(entry);
        // A child path that did not fit is never acted on: cut, it would name another entry.
        BOOL fitted = kind != TreeEntrySkip && JoinPath(child, kChildChars, folder, entry.cFileName);
        if (kind != TreeEntrySkip && !fitted && pass == PassDelete)
            LogRemovalEntry(ActionKept, kind == TreeEntryFolder ? KindFolder : KindFile, folder, entry.cFileName,
                            RulePathTooLong);
        if (fitted) {
            // Of the same length as child: the two spellings differ in case only.
            JoinPath(upperChild, kChildChars, upperFolder, entry.cFileName);
            UppercaseAscii(upperChild);
            BOOL connect = wcsstr(upperChild, kConnectWord) != NULL;
            if (connect && pass == PassDelete)
                LogRemoval(ActionKept, kind == TreeEntryFolder ? KindFolder : KindFile, child, RuleConnect);
            switch (kind) {
            case TreeEntryFolder:
                if (mode == KeepBrandFolders && EndsWithBrandFolder(upperChild))
                    result = WalkTree(dlg, child, upperChild, upperChild, KeepBrandFolders, pass, NULL);
                else if (!connect)
                    result = WalkTree(dlg, child, upperChild, upperChild, RemoveWhole, pass, NULL);
                break;
            case TreeEntryLink:
                // The link itself may go; what it points to is never entered.
                if (pass == PassDelete && !connect)
                    result = DeleteWalkedEntry(dlg, child, upperChild);
                break;
            case TreeEntryFile:
                if (pass == PassUnregister)
                    result = UnregisterInstalledFile(dlg, child);
                else if (!connect)
                    result = DeleteWalkedEntry(dlg, child, upperChild);
                break;
            case TreeEntrySkip:
                break;
            }
        }
        if (firstEntry) {
            window.Restart();
            firstEntry = FALSE;
        }
        if (window.HasRunOut()) {
            if (pass == PassDelete)
                CWalkWindow::LogRestKept(KindFolder, folder);
            break;
        }
        if (!FindNextFileW(find.Get(), &entry))
            break;
    }
    return result;
}

// folder is spelt as listed (see WalkFrom); queuedForm is the spelling in
// which it is queued for restart, upperForm the upper-case copy of the folder
// as the walk was given it: below the top level both are the upper-case copy,
// as the tests read it. above is the top level's chain for the folders above
// it, NULL below the top level.
BOOL WalkTree(CUnInstallDlg* dlg, const wchar_t* folder, const wchar_t* queuedForm, const wchar_t* upperForm,
              TreeMode mode, TreePass pass, CHeldChain* above)
{
    if (!folder)
        return FALSE;
    if (!PassesGuard(folder, pass)) {
        if (pass == PassDelete && IsRemovalLogOpen() && GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES)
            LogRemoval(ActionKept, KindFolder, folder, RuleNoBrandWord);
        return FALSE;
    }
    // A walk that starts below a link could be led anywhere: it does nothing.
    // The folders above the walk's own stay held until it ends, so that none
    // of them can be swapped for a link meanwhile.
    if (above && !HoldFoldersAbove(above, folder, pass))
        return FALSE;

    // The level is held first and tested afterwards, so that what was tested
    // is what is listed. It counts as a link when the handle says so or the
    // path does: under Wine the handle follows a link that the path reports.
    CHeldFolder level;
    BOOL held = level.Open(folder);
    if (!held && level.IsMissing())
        return FALSE;
    HeldKind kind = held ? level.Kind(folder) : HeldFolder;
    if (kind == HeldNoFolder)
        return FALSE;
    if (kind == HeldLink || PathIsLink(folder)) {
        level.Close();
        // A folder that is itself a link may go as a link.
        if (pass == PassDelete && mode == RemoveWhole)
            return DeleteWalkedEntry(dlg, folder, queuedForm);
        if (pass == PassDelete)
            LogRemoval(ActionKept, KindFolder, folder, RuleLink);
        return FALSE;
    }

    // The system's and the profiles' own folders are never emptied or removed.
    if (held && IsKeptSystemFolder(level.Handle(), folder)) {
        if (pass == PassDelete)
            LogRemoval(ActionKept, KindFolder, folder, RuleSystemOrProfileFolder);
        return FALSE;
    }

    // A level that cannot be held is not listed; with RemoveWhole it is still
    // queued below, to go at restart if it is empty by then.
    BOOL result = held ? WalkLevel(dlg, folder, upperForm, mode, pass) : FALSE;
    level.Close();

    if (pass == PassUnregister)
        return result;
    if (mode == KeepBrandFolders) {
        LogRemoval(ActionKept, KindFolder, folder, RuleBrandFolderEmptied);
        return result;
    }

    result = DeleteWalkedEntry(dlg, folder, queuedForm);
    if (IsFolderPath(folder) && RemoveDirectoryW(folder))
        LogRemoval(ActionRemoved, KindFolder, folder);
    return result;
}

// Makes the parent of the user's Documents folder the current directory, so
// that the folder being removed is not held as the current directory.
void MoveCurrentDirectoryOutOfTrees()
{
    LPITEMIDLIST documents = NULL;
    if (FAILED(SHGetSpecialFolderLocation(NULL, CSIDL_PERSONAL, &documents)) || !documents)
        return;
    wchar_t longPath[MAX_PATH] = L"";
    wchar_t shortPath[MAX_PATH] = L"";
    if (SHGetPathFromIDListW(documents, longPath)) {
        DWORD length = GetShortPathNameW(longPath, shortPath, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            shortPath[0] = L'\0';
    }
    CoTaskMemFree(documents);
    // Some systems give the folder with a trailing backslash; the parent is
    // wanted either way, so the backslash goes before the cut.
    int length = BoundedLength(shortPath, MAX_PATH);
    if (length > 3 && shortPath[length - 1] == L'\\')
        shortPath[length - 1] = L'\0';
    CutAtLastBackslash(shortPath);
    SetCurrentDirectoryW(shortPath);
}

// The top level of a walk. Every path below it is made from listed names; the
// folder's own path is spelt as listed before the walk makes any call on it
// (the same folder: the spellings differ in case only), and is still queued
// as given and upper-cased from the given spelling.
// above holds the folders above the walk's folder for it (both passes of one
// removal share it).
BOOL WalkFrom(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode, TreePass pass, CHeldChain* above)
{
    if (!folder)
        return FALSE;
    // What the door holds could keep a folder of this tree from going.
    ReleaseDoorFolders(dlg);
    wchar_t listed[kGuardChars];
    wchar_t upperForm[kGuardChars];
    // A path too long for the buffers fails the guards as given.
    if (!SpellAsListed(folder, listed, kGuardChars))
        return WalkTree(dlg, folder, folder, folder, mode, pass, above);
    BoundedCopy(upperForm, kGuardChars, folder);
    UppercaseAscii(upperForm);
    return WalkTree(dlg, listed, folder, upperForm, mode, pass, above);
}

} // namespace

BOOL DeleteFolderTree(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode)
{
    CHeldChain above;
    return WalkFrom(dlg, folder, mode, PassDelete, &above);
}

void UnregisterFolderTree(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode)
{
    CHeldChain above;
    WalkFrom(dlg, folder, mode, PassUnregister, &above);
}

void RemoveFolderTree(CUnInstallDlg* dlg, const wchar_t* folder, TreeMode mode)
{
    // The folders above stay held from the first pass to the end of the second.
    CHeldChain above;
    WalkFrom(dlg, folder, mode, PassUnregister, &above);
    MoveCurrentDirectoryOutOfTrees();
    WalkFrom(dlg, folder, mode, PassDelete, &above);
}
