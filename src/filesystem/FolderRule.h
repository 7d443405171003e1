#pragma once
// Who besides the administrators and the system could change a folder. The
// uninstaller runs elevated and acts on folders that other users can write:
// at the root of the system drive (where any signed-in user may create and
// change folders), below ProgramData, in profiles. A file there is input,
// not a place: a library that a user put beside a suite component would run
// inside the elevated program when the component is loaded in place, and a
// folder that a user can rename can be swapped for a link.
//
// The rule: an object is protected when no one but Administrators, SYSTEM
// and TrustedInstaller may change it, through its access list (write, append,
// delete child, delete, write DAC, write owner, generic write or all) or as
// its owner (an owner may always rewrite the access list). Inherit-only
// entries and the CREATOR OWNER and CREATOR GROUP placeholders grant nothing
// on the object itself and are passed over. On a token that UAC split, the
// running user's own SID counts as another user: the same user's unelevated
// programs hold it.
//
// A folder above the one that matters is judged by what lets someone rename
// or replace what lies below it: delete, delete child, write DAC, write
// owner, all, or being its owner. Adding an entry to it changes nothing
// below (Windows lets every signed-in user add folders at the root of the
// system drive: counted, it would keep every folder of that drive out).
#include <windows.h>

// The running process's token as the rule sees it.
struct RunningToken {
    BOOL split;                          // UAC split the token: the running user is "another user"
    DWORD sid[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];  // the running user; valid when hasUser
    BOOL hasUser;

    PSID User() const { return hasUser ? (PSID)sid : NULL; }
};

// Reads the running process's token: its user and whether UAC split it
// (TokenElevationTypeFull or TokenElevationTypeLimited). A system without
// elevation types has no split tokens. FALSE when the token cannot be read;
// *token then counts as split without a user, which trusts no one but the
// three built-in owners.
BOOL ReadRunningToken(RunningToken* token);

typedef BOOL (*RunningTokenQuery)(RunningToken* token);
// Makes query answer ReadRunningToken (NULL puts the system's answer back) and
// returns the query used until now, NULL for the system's. Wine's token is
// always split; tests supply the other kinds with it.
RunningTokenQuery ReplaceRunningTokenQuery(RunningTokenQuery query);

// 1 when sid is Administrators, SYSTEM or TrustedInstaller, or the running
// user of a token that is not split.
BOOL IsTrustedSid(PSID sid, const RunningToken& token);

// What a descriptor is judged for.
enum ChangeScope {
    ChangeObject,       // the file or folder itself: every right of the rule
    ChangeWhatIsBelow,  // a folder above it: renaming or replacing what is below
};

// 1 when descriptor (with its owner and access list) lets anyone but the
// trusted SIDs change the object in scope. A missing access list lets
// everyone change it; a missing descriptor, owner or an entry that cannot be
// read counts as changeable.
BOOL DescriptorLetsOthersChange(PSECURITY_DESCRIPTOR descriptor, const RunningToken& token,
                                ChangeScope scope = ChangeObject);

// 1 when the file or folder at path lets anyone but the trusted SIDs change it
// in scope (by default ChangeObject), for the running token; also when its
// descriptor cannot be read.
BOOL PathLetsOthersChange(const wchar_t* path, ChangeScope scope = ChangeObject);

// Reads the owner and access list of a file or folder by path into a
// descriptor that the caller frees with LocalFree. FALSE when it cannot be read.
typedef BOOL (*ObjectDescriptorQuery)(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor);
// Makes query read the descriptors of FolderChainIsProtected (NULL puts the
// system's reading back) and returns the query used until now. Wine keeps no
// access list of its own (it makes one up from the Unix mode): tests supply
// descriptors with it.
ObjectDescriptorQuery ReplaceObjectDescriptorQuery(ObjectDescriptorQuery query);

// Reads the owner and access list of the file or folder open as object (which
// needs READ_CONTROL; path names it for a query supplied with
// ReplaceObjectDescriptorQuery) into a descriptor that the caller frees with
// LocalFree. FALSE when it cannot be read.
BOOL ReadHeldObjectDescriptor(HANDLE object, const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor);

// Reads the owner and access list of path through the query in force (the
// system's, or the one a test supplied). The caller frees *descriptor with LocalFree.
BOOL ReadPathDescriptor(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor);

// 1 when path's owner is Administrators, SYSTEM or TrustedInstaller, or the
// running user when runningUserCounts (whatever the token); 0 also when the
// owner cannot be read.
BOOL OwnerOfPathIsTrusted(const wchar_t* path, BOOL runningUserCounts);

// 1 when the folder (ChangeObject) and every folder above it up to the root
// of its volume (ChangeWhatIsBelow) are protected, for the running token. Only full paths of the
// forms "X:\..." and "\\?\X:\..." are judged; every other form, a path that
// cannot be resolved within MAX_PATH characters, and a folder whose
// descriptor cannot be read count as unprotected.
BOOL FolderChainIsProtected(const wchar_t* folder);

// The same for the folder that holds path (the path cut at its last backslash).
BOOL ContainingFolderChainIsProtected(const wchar_t* path);

// The first folder from the root down to folder (inclusive) that fails the
// rule as FolderChainIsProtected applies it, copied into out (capacity
// characters); FALSE when every one passes. A path that cannot be judged
// gives the path itself.
BOOL FirstUnprotectedFolder(const wchar_t* folder, wchar_t* out, int capacity);
