#include "filesystem/RestartPaths.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderRule.h"
#include "filesystem/HeldChain.h"
#include "filesystem/NtFileCalls.h"
#include "filesystem/PathGuards.h"
#include "filesystem/PrivateFolder.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <sddl.h>
#include <wchar.h>

namespace {


// Names the private folder's files: a name of this run's own, never one a
// later filter would pass over (no brand word).
LONG g_movedCount = 0;

// Renames entry into the private folder of its volume; the new path goes into buffer.
BOOL MoveIntoPrivateFolder(const wchar_t* entry, wchar_t* buffer, int capacity)
{
    wchar_t folder[MAX_PATH];
    if (!GetPrivateFolderFor(entry, folder, MAX_PATH))
        return FALSE;
    wchar_t name[16];
    wsprintfW(name, L"%08lX", static_cast<unsigned long>(InterlockedIncrement(&g_movedCount)));
    wchar_t target[MAX_PATH];
    if (!JoinPath(target, MAX_PATH, folder, name) || BoundedLength(target, MAX_PATH) >= capacity)
        return FALSE;
    // A rename and never a copy: a copy would leave the original where it was.
    if (!MoveFileExW(entry, target, 0))
        return FALSE;
    BoundedCopy(buffer, capacity, target);
    return TRUE;
}

// Opens the folder name of the open folder above with access, sharing everything.
BOOL OpenFolderBelow(HANDLE above, const wchar_t* name, int nameChars, ACCESS_MASK access, CHandleOwner* folder)
{
    HANDLE opened = NULL;
    if (OpenEntryBelow(above, name, nameChars, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1,
                       &opened)
        != ERROR_SUCCESS)
        return FALSE;
    folder->Reset(opened);
    return TRUE;
}

// What each folder the chain holds is, for FirstFolderToSecure.
int DescribeWay(const CHeldChain& chain, WayFolder* folders)
{
    RunningToken token;
    ReadRunningToken(&token);
    // Only someone besides the running user counts: the same account could
    // delete its own files itself.
    token.split = FALSE;
    int count = chain.LevelCount();
    for (int i = 0; i < count; ++i) {
        const wchar_t* name = chain.FolderPath() + chain.LevelStart(i);
        folders[i].holdsBrand = NameHoldsWord(name, chain.LevelEnd(i) - chain.LevelStart(i), kBrandWordUpper);
        wchar_t folder[MAX_PATH];
        BoundedCopy(folder, MAX_PATH, chain.FolderPath());
        folder[chain.LevelEnd(i)] = L'\0';
        PSECURITY_DESCRIPTOR descriptor = NULL;
        folders[i].othersMayReplace = TRUE;
        if (ReadPathDescriptor(folder, &descriptor)) {
            folders[i].othersMayReplace = DescriptorLetsOthersChange(descriptor, token, ChangeWhatIsBelow);
            LocalFree(descriptor);
        }
    }
    return count;
}

// Gives one held folder the private folders' access list and owner, on the
// folder itself only: what it holds that is not on the way keeps its own.
BOOL SecureFolder(const CHeldChain& chain, int level, PSECURITY_DESCRIPTOR descriptor)
{
    CHandleOwner folder;
    if (!OpenFolderBelow(chain.Above(level), chain.FolderPath() + chain.LevelStart(level),
                         chain.LevelEnd(level) - chain.LevelStart(level), WRITE_DAC | WRITE_OWNER | READ_CONTROL,
                         &folder))
        return FALSE;
    LONGLONG held = 0;
    LONGLONG now = 0;
    if (!ReadFileNumber(chain.Level(level), &held) || !ReadFileNumber(folder.Get(), &now) || held != now)
        return FALSE;
    if (SetKernelObjectSecurity(folder.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor))
        return TRUE;
    // Without the right to name Administrators as the owner, the access list alone.
    return GetLastError() == ERROR_INVALID_OWNER
           && SetKernelObjectSecurity(folder.Get(), DACL_SECURITY_INFORMATION, descriptor);
}

// Makes the path of an entry that cannot move safe to schedule, or says why not.
BOOL SecureTheWay(const CHeldChain& chain, const wchar_t* entry)
{
    WayFolder folders[64];
    int count = DescribeWay(chain, folders);
    int first = FirstFolderToSecure(folders, count);
    if (first < 0) {
        LogRemoval(ActionKept, KindFile, entry, RuleReplaceableFolders);
        return FALSE;
    }
    if (first == count)
        return TRUE;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateFolderSddl, SDDL_REVISION_1, &descriptor,
                                                              NULL)) {
        LogRemoval(ActionKept, KindFile, entry, RuleUnsecuredFolders);
        return FALSE;
    }
    BOOL secured = TRUE;
    for (int i = first; i < count && secured; ++i)
        secured = SecureFolder(chain, i, descriptor);
    LocalFree(descriptor);
    if (!secured)
        LogRemoval(ActionKept, KindFile, entry, RuleUnsecuredFolders);
    return secured;
}

// The last containing folder asked about and the answer: the queue holds
// the entries of one folder one after the other, and a folder that no one
// else may change stays so.
wchar_t g_lastFolder[MAX_PATH] = L"";
BOOL g_lastProtected = FALSE;

BOOL ContainingChainIsProtected(const wchar_t* entry)
{
    wchar_t folder[MAX_PATH];
    if (!BoundedCopy(folder, MAX_PATH, entry) || !CutAtLastBackslash(folder))
        return FALSE;
    if (!g_lastFolder[0] || lstrcmpiW(folder, g_lastFolder) != 0) {
        g_lastProtected = ContainingFolderChainIsProtected(entry);
        BoundedCopy(g_lastFolder, MAX_PATH, folder);
    }
    return g_lastProtected;
}

// The folder of the last file whose way was made the administrators' own.
// The door's chain holds that way without delete sharing from then on, so
// the next files of the same folder, which the queue holds one after the
// other, need it made so no more.
wchar_t g_securedFolder[MAX_PATH] = L"";

BOOL SecureTheWayOfFile(const CHeldChain& chain, const wchar_t* entry, const wchar_t* resolved)
{
    wchar_t folder[MAX_PATH];
    if (!BoundedCopy(folder, MAX_PATH, resolved) || !CutAtLastBackslash(folder))
        folder[0] = L'\0';
    if (folder[0] && g_securedFolder[0] && lstrcmpiW(folder, g_securedFolder) == 0)
        return TRUE;
    g_securedFolder[0] = L'\0';
    if (!SecureTheWay(chain, entry))
        return FALSE;
    BoundedCopy(g_securedFolder, MAX_PATH, folder);
    return TRUE;
}

// Logs why the stage leaves entry when result is no success.
BOOL Held(ChainResult result, const wchar_t* entry)
{
    RemovalRule why = WhyNotHeld(result);
    if (why)
        LogRemoval(ActionKept, KindFile, entry, why);
    return result == ChainHeld;
}

// Removes the folder name of the chain's deepest folder when it is empty
// (and no link).
BOOL RemoveEmptyFolderBelow(const CHeldChain& chain, const wchar_t* name)
{
    int nameChars = BoundedLength(name, MAX_PATH);
    CHandleOwner folder;
    if (!OpenFolderBelow(chain.Folder(), name, nameChars, DELETE | FILE_READ_ATTRIBUTES, &folder))
        return FALSE;
    DWORD attributes = 0;
    DWORD tag = 0;
    LONGLONG number = 0;
    if (ReadAttributeTag(folder.Get(), &attributes, &tag) && CountsAsLink(attributes, TRUE, tag))
        return FALSE;
    ListedEntry listed = ReadListedEntry(chain.Folder(), name, nameChars, &attributes, &number);
    if (listed == EntryNotListed || (listed == EntryListed && CountsAsLink(attributes, FALSE, 0)))
        return FALSE;
    return MarkForDeletion(folder.Get()) == ERROR_SUCCESS;
}

void SchedulePrivateFolder(const wchar_t* folder, void* context)
{
    BOOL* scheduled = static_cast<BOOL*>(context);
    if (MoveFileExW(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        LogRemoval(ActionScheduled, KindFolder, folder);
        *scheduled = TRUE;
    } else {
        LogRemovalFailure(KindFolder, folder, GetLastError());
    }
}

} // namespace

int FirstFolderToSecure(const WayFolder* folders, int count)
{
    for (int i = 0; i < count; ++i) {
        if (folders[i].holdsBrand)
            return i;
        if (folders[i].othersMayReplace)
            return -1;
    }
    return count;
}

const wchar_t* PathToScheduleAtRestart(CUnInstallDlg* dlg, const wchar_t* entry, wchar_t* buffer, int capacity)
{
    if (!dlg || !entry || !buffer || capacity <= 0)
        return NULL;
    buffer[0] = L'\0';
    // A link that could not go as a link leads elsewhere: neither it nor what
    // it leads to is the suite's to hand over (under Wine both a rename and
    // the deletion at the next start reach what a link leads to).
    if (PathIsLink(entry)) {
        LogRemoval(ActionKept, KindFile, entry, RuleLinkNotScheduled);
        return NULL;
    }
    if (ContainingChainIsProtected(entry))
        return entry;
    wchar_t resolved[MAX_PATH];
    if (!ResolveChainPath(entry, resolved, MAX_PATH)) {
        LogRemoval(ActionKept, KindFile, entry, WhyNotHeld(ChainNotJudged));
        return NULL;
    }
    DWORD attributes = GetFileAttributesW(resolved);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return NULL;
    BOOL folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;

    // The door's own chain, so that the entries of one folder, which the
    // queue holds one after the other, hold it once; asked for an entry's
    // folder, it lets go of the entry itself.
    CHeldChain& chain = dlg->heldChain;
    if (!Held(chain.HoldFolderOf(resolved), entry))
        return NULL;
    if (folder) {
        g_securedFolder[0] = L'\0';
        // Its files have moved out by now (they come before it in the queue):
        // empty, it goes at once; still holding some, its way down to it is
        // made safe.
        if (RemoveEmptyFolderBelow(chain, wcsrchr(resolved, L'\\') + 1)
            && GetFileAttributesW(resolved) == INVALID_FILE_ATTRIBUTES) {
            LogRemoval(ActionRemoved, KindFolder, entry);
            return NULL;
        }
        if (!Held(chain.HoldDownTo(resolved), entry))
            return NULL;
        return SecureTheWay(chain, entry) ? entry : NULL;
    }
    if (MoveIntoPrivateFolder(resolved, buffer, capacity)) {
        LogRemoval(ActionMoved, KindFile, entry, buffer);
        return buffer;
    }
    return SecureTheWayOfFile(chain, entry, resolved) ? entry : NULL;
}

BOOL EndScheduleAtRestart(CUnInstallDlg* dlg)
{
    ReleaseDoorFolders(dlg);
    g_lastFolder[0] = L'\0';
    g_securedFolder[0] = L'\0';
    BOOL scheduled = FALSE;
    ReleasePrivateFolders(SchedulePrivateFolder, &scheduled);
    return scheduled;
}
