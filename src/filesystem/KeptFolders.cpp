/*
 * Collects the folders a removal must leave standing and answers whether a given folder is one of
 * them. A lister hands paths to the sink AddToList, which opens each and stores its file number
 * and volume in g_list; machine folders are stored by full path as well. List() fills g_list on
 * the first question and the later ones reuse it, until ReplaceKeptFolderLister forgets it.
 * IsKeptSystemFolder and IsKeptSystemFolderPath compare identities, so another spelling or a link
 * still matches, while IsMachineFolderPath compares text and opens no folder. All three first
 * accept a drive root by its form alone.
 */
#include "filesystem/KeptFolders.h"
#include "filesystem/Locations.h"
#include "filesystem/NtFileCalls.h"
#include "filesystem/PathGuards.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include <shlobj.h>
#include <wchar.h>


namespace {

const int kMaxKeptFolders = 1024;
const int kProfileKeyChars = 256;

// A file number is unique only within its volume, so two folders are the same one only when both
// fields agree.
struct KeptFolder {
    LONGLONG number;
    DWORD volume;
};

const int kMaxMachineFolders = 48;

// The two arrays do not run in parallel: folders takes everything that could be opened,
// machinePaths just the machine folders among them whose full path fits. An index into one says
// nothing about the other.
struct KeptList {
    BOOL made;
    int count;
    KeptFolder folders[kMaxKeptFolders];
    // The machine's own folders also by their full paths, for the question
    // asked of every folder on the way to a file (no folder opened for it).
    int machineCount;
    wchar_t machinePaths[kMaxMachineFolders][MAX_PATH];
};

KeptList g_list = {FALSE, 0, {}, 0, {}};
KeptFolderLister g_lister = NULL;

// The file number and volume of an open folder; the volume is read only
// when asked (under Wine it costs as much as a file deletion).
BOOL ReadVolume(HANDLE folder, DWORD* volume)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information))
        return FALSE;
    *volume = information.dwVolumeSerialNumber;
    return TRUE;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. Asking for attributes
// alone, with all sharing allowed, keeps the open from getting in the way of other users of the
// folder.
HANDLE OpenToIdentify(const wchar_t* path)
{
    // Followed when it is a link: the folder it leads to is the one kept.
    return CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

// The sink behind List(); context is the KeptList being filled. A folder that cannot be opened or
// identified is left out of both arrays, and so is one that comes after the list is full. The same
// folder named twice takes two entries, which does not change an answer.
void AddToList(const wchar_t* path, BOOL machineFolder, void* context)
{
    KeptList* list = static_cast<KeptList*>(context);
    if (!path || !path[0] || list->count >= kMaxKeptFolders)
        return;
    CHandleOwner folder(OpenToIdentify(path));
    KeptFolder kept;
    if (!folder.IsValid() || !ReadFileNumber(folder.Get(), &kept.number) || !ReadVolume(folder.Get(), &kept.volume))
        return;
    list->folders[list->count++] = kept;
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, full, NULL);
    if (!machineFolder || length == 0 || length >= MAX_PATH || list->machineCount >= kMaxMachineFolders)
        return;
    // IsMachineFolderPath shortens the path it is asked about in the same way, so "C:\Windows\"
    // and "C:\Windows" both compare with length 10. Stopping at three characters leaves "C:\" its
    // backslash.
    while (length > 3 && full[length - 1] == L'\\')
        full[--length] = L'\0';
    BoundedCopy(list->machinePaths[list->machineCount++], MAX_PATH, full);
}

void AddShellFolder(KeptFolderSink add, void* context, int csidl, BOOL machineFolder)
{
    wchar_t path[MAX_PATH];
    if (GetShellFolder(csidl, path))
        add(path, machineFolder, context);
}

void AddKnownFolder(KeptFolderSink add, void* context, REFKNOWNFOLDERID id, BOOL machineFolder)
{
    // GetKnownFolder returns 1 on failure too and then leaves the buffer alone, so the empty start
    // value is the only sign that no folder was found.
    wchar_t path[MAX_PATH] = L"";
    GetKnownFolder(id, path);
    if (path[0])
        add(path, machineFolder, context);
}

// A profile's known folders where Windows puts them, in both layouts.
void AddProfile(KeptFolderSink add, void* context, const wchar_t* profile)
{
    static const wchar_t* const kBelowProfile[] = {
        L"Desktop",
        L"Documents",
        L"My Documents",
        L"AppData",
        L"AppData\\Roaming",
        L"AppData\\Local",
        L"AppData\\LocalLow",
        L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
        L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
        L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
        L"Application Data",
        L"Local Settings",
        L"Local Settings\\Application Data",
        L"Start Menu",
        L"Start Menu\\Programs",
        L"Start Menu\\Programs\\Startup",
    };
    // The profile itself is kept along with the folders below it. Names from the layout that a
    // profile does not use simply fail to open in AddToList and add nothing.
    add(profile, FALSE, context);
    for (int i = 0; i < ArraySize(kBelowProfile); ++i) {
        wchar_t path[MAX_PATH];
        if (JoinLocation(path, MAX_PATH, profile, kBelowProfile[i]))
            add(path, FALSE, context);
    }
}

struct ProfileWalk {
    KeptFolderSink add;
    void* context;
};

// One subkey of ProfileList: its profile, where "ProfileImagePath" (its
// environment variables expanded) names one.
BOOL AddProfileOfKey(HKEY profiles, const wchar_t* name, void* context)
{
    const ProfileWalk* walk = static_cast<const ProfileWalk*>(context);
    CRegKey profile;
    wchar_t raw[MAX_PATH];
    if (RegOpenKeyExW(profiles, name, 0, KEY_READ, profile.Receive()) != ERROR_SUCCESS
        || ReadRegText(profile.Get(), L"ProfileImagePath", raw, MAX_PATH, RegStringTypes, TooLongIsMissing) != RegTextFitted)
        return FALSE;
    wchar_t expanded[MAX_PATH];
    // The count returned here includes the terminator, so exactly MAX_PATH still fits. The
    // full-path test has to follow the expansion: a raw value such as "%SystemDrive%\Users\x" does
    // not start with a drive letter.
    DWORD chars = ExpandEnvironmentStringsW(raw, expanded, MAX_PATH);
    if (chars > 0 && chars <= static_cast<DWORD>(MAX_PATH) && IsFullPathLocation(expanded))
        AddProfile(walk->add, walk->context, expanded);
    return FALSE;
}

// Every profile that ProfileList names.
void AddListedProfiles(KeptFolderSink add, void* context)
{
    const wchar_t kProfileList[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    CRegKey profiles;
    if (RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, kProfileList, profiles.Receive()) != ERROR_SUCCESS
        && RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kProfileList, profiles.Receive()) != ERROR_SUCCESS)
        return;
    const RegWalkLimits limits = {kProfileKeyChars, TRUE, 0};
    ProfileWalk walk = {add, context};
    WalkRegSubkeys(profiles.Get(), limits, AddProfileOfKey, &walk);
}

void AddDriveRoots(KeptFolderSink add, void* context)
{
    DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, so C: is tested with 1 << 2, which is 4.
        if (!(drives & (1u << letter)))
            continue;
        wchar_t root[4] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', L'\0'};
        // Removable and optical drives are not asked: they may have no medium.
        UINT type = GetDriveTypeW(root);
        // A root skipped here still counts when its path is asked about, since IsRootForm judges
        // the text and needs no list entry.
        if (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK)
            add(root, TRUE, context);
    }
}

// The 64-bit Program Files folders, which a 32-bit program's shell folders do not name.
void AddNativeProgramFiles(KeptFolderSink add, void* context)
{
    CRegKey key;
    if (RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion",
                         key.Receive())
        != ERROR_SUCCESS)
        return;
    const wchar_t* const kValues[] = {L"ProgramFilesDir", L"CommonFilesDir", L"ProgramW6432Dir",
                                      L"CommonW6432Dir"};
    for (int i = 0; i < ArraySize(kValues); ++i) {
        wchar_t path[MAX_PATH];
        if (ReadRegText(key.Get(), kValues[i], path, MAX_PATH, RegStringTypes, TooLongIsMissing) == RegTextFitted)
            add(path, TRUE, context);
    }
}

const KeptList& List()
{
    // made is set after the lister has returned, and both counts are reset before it runs, so a
    // list made again after ReplaceKeptFolderLister starts from nothing.
    if (!g_list.made) {
        g_list.count = 0;
        g_list.machineCount = 0;
        (g_lister ? g_lister : ListSystemKeptFolders)(AddToList, &g_list);
        g_list.made = TRUE;
    }
    return g_list;
}

BOOL IsRootForm(const wchar_t* path)
{
    // Resolving first lets a roundabout spelling count as a root: "C:\Windows\.." becomes "C:\",
    // whose root length 3 equals its whole length.
    wchar_t resolved[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, resolved, NULL);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    // For "\\?\C:\" the colon is at index 5, so the comparison starts at "C:\". A "\\?\UNC\" form
    // has another character there and keeps its prefix.
    const wchar_t* form = wcsncmp(resolved, L"\\\\?\\", 4) == 0 && resolved[5] == L':' ? resolved + 4 : resolved;
    int root = PathRootLength(form);
    int end = BoundedLength(form, MAX_PATH);
    return root > 0 && end == root;
}

} // namespace

void ListSystemKeptFolders(KeptFolderSink add, void* context)
{
    AddDriveRoots(add, context);
    static const int kMachineFolders[] = {
        CSIDL_WINDOWS,
        CSIDL_SYSTEM,
        CSIDL_PROGRAM_FILES,
        CSIDL_PROGRAM_FILESX86,
        CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILES_COMMONX86,
        CSIDL_COMMON_APPDATA,
    };
    // These are kept by identity only. The all-users desktop, documents and Start Menu are here
    // too, so IsMachineFolderPath does not answer 1 for them.
    static const int kProfileFolders[] = {
        CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_COMMON_DOCUMENTS,
        CSIDL_COMMON_STARTMENU,
        CSIDL_COMMON_PROGRAMS,
        CSIDL_COMMON_STARTUP,
        CSIDL_PROFILE,
        CSIDL_DESKTOPDIRECTORY,
        CSIDL_PERSONAL,
        CSIDL_APPDATA,
        CSIDL_LOCAL_APPDATA,
        CSIDL_STARTMENU,
        CSIDL_PROGRAMS,
        CSIDL_STARTUP,
    };
    for (int i = 0; i < ArraySize(kMachineFolders); ++i)
        AddShellFolder(add, context, kMachineFolders[i], TRUE);
    for (int i = 0; i < ArraySize(kProfileFolders); ++i)
        AddShellFolder(add, context, kProfileFolders[i], FALSE);
    AddNativeProgramFiles(add, context);
    AddKnownFolder(add, context, FOLDERID_UserProfiles, TRUE);
    AddKnownFolder(add, context, FOLDERID_Public, TRUE);
    AddKnownFolder(add, context, FOLDERID_LocalAppDataLow, FALSE);
    AddListedProfiles(add, context);
}

KeptFolderLister ReplaceKeptFolderLister(KeptFolderLister lister)
{
    KeptFolderLister previous = g_lister;
    g_lister = lister;
    g_list.made = FALSE;
    g_list.count = 0;
    return previous;
}

namespace {

// 1 when the open folder is in the list.
BOOL IsListed(HANDLE folder)
{
    LONGLONG number = 0;
    if (!folder || folder == INVALID_HANDLE_VALUE || !ReadFileNumber(folder, &number))
        return FALSE;
    const KeptList& list = List();
    BOOL volumeRead = FALSE;
    DWORD volume = 0;
    for (int i = 0; i < list.count; ++i) {
        if (list.folders[i].number != number)
            continue;
        // The volume is read at the first matching number and then reused for later matches. When
        // it cannot be read, the matching number alone decides and the folder counts as kept, so a
        // doubt never lets a folder go.
        if (!volumeRead && !ReadVolume(folder, &volume))
            return TRUE;
        volumeRead = TRUE;
        if (list.folders[i].volume == volume)
            return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL IsKeptSystemFolder(HANDLE folder, const wchar_t* path)
{
    if (path && IsRootForm(path))
        return TRUE;
    return IsListed(folder);
}

BOOL IsKeptSystemFolderPath(const wchar_t* path)
{
    if (!path || !path[0])
        return FALSE;
    if (IsRootForm(path))
        return TRUE;
    CHandleOwner folder(OpenToIdentify(path));
    return folder.IsValid() && IsListed(folder.Get());
}

BOOL IsMachineFolderPath(const wchar_t* path)
{
    if (!path || !path[0])
        return FALSE;
    if (IsRootForm(path))
        return TRUE;
    int length = BoundedLength(path, MAX_PATH);
    while (length > 3 && path[length - 1] == L'\\')
        --length;
    const KeptList& list = List();
    for (int i = 0; i < list.machineCount; ++i) {
        // Equal lengths are required before the text is compared, so "C:\Windows" does not match
        // "C:\Windows.old". The invariant locale keeps the result independent of the user's
        // language settings.
        if (BoundedLength(list.machinePaths[i], MAX_PATH) == length
            && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, list.machinePaths[i], length, path, length)
                   == CSTR_EQUAL)
            return TRUE;
    }
    return FALSE;
}
