#include "filesystem/FolderRule.h"
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include <aclapi.h>

namespace {

RunningTokenQuery g_tokenQuery = NULL;
ObjectDescriptorQuery g_descriptorQuery = NULL;

// NT SERVICE\TrustedInstaller, the owner of the system's own files.
SID_IDENTIFIER_AUTHORITY kNtAuthority = {SECURITY_NT_AUTHORITY};
const DWORD kTrustedInstallerRids[] = {SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649u, 1831038044,
                                       1853292631, 2271478464u};

// The CREATOR authority's SIDs: S-1-3-0 CREATOR OWNER, S-1-3-1 CREATOR GROUP
// and S-1-3-4 OWNER RIGHTS.
SID_IDENTIFIER_AUTHORITY kCreatorAuthority = {SECURITY_CREATOR_SID_AUTHORITY};
const DWORD kCreatorOwnerRid = 0;
const DWORD kCreatorGroupRid = 1;
const DWORD kOwnerRightsRid = 4;

// Rights that change a file or folder: write (add a file), append (add a
// subfolder), delete child, delete, write DAC, write owner, generic write, all.
const ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC
                                  | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// Rights on a folder above that let someone rename or replace what is below it.
const ACCESS_MASK kReplaceBelowRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

BOOL IsSidOf(PSID sid, SID_IDENTIFIER_AUTHORITY& authority, BYTE count, const DWORD* rids)
{
    PSID made = NULL;
    if (!AllocateAndInitializeSid(&authority, count, count > 0 ? rids[0] : 0, count > 1 ? rids[1] : 0,
                                  count > 2 ? rids[2] : 0, count > 3 ? rids[3] : 0, count > 4 ? rids[4] : 0,
                                  count > 5 ? rids[5] : 0, 0, 0, &made))
        return FALSE;
    BOOL equal = EqualSid(sid, made);
    FreeSid(made);
    return equal;
}

BOOL IsCreatorSid(PSID sid, DWORD rid)
{
    return IsSidOf(sid, kCreatorAuthority, 1, &rid);
}

BOOL ReadSystemToken(RunningToken* token)
{
    HANDLE raw = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return FALSE;
    CHandleOwner process(raw);
    // Pointer-aligned, as TOKEN_USER wants.
    DWORD_PTR buffer[(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE) / sizeof(DWORD_PTR) + 1];
    DWORD needed = 0;
    if (!GetTokenInformation(process.Get(), TokenUser, buffer, sizeof(buffer), &needed))
        return FALSE;
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    if (!CopySid(sizeof(token->sid), token->sid, user))
        return FALSE;
    token->hasUser = TRUE;
    // Systems before elevation types know no split tokens.
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    if (GetTokenInformation(process.Get(), TokenElevationType, &type, sizeof(type), &needed))
        token->split = type == TokenElevationTypeFull || type == TokenElevationTypeLimited;
    return TRUE;
}

BOOL ReadSystemDescriptor(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor)
{
    PSID owner = NULL;
    PACL dacl = NULL;
    return GetNamedSecurityInfoW(const_cast<wchar_t*>(path), SE_FILE_OBJECT,
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, NULL, &dacl,
                                 NULL, descriptor)
           == ERROR_SUCCESS;
}

BOOL ObjectIsProtected(const wchar_t* path, const RunningToken& token, ChangeScope scope)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ReadPathDescriptor(path, &descriptor))
        return FALSE;
    BOOL changeable = DescriptorLetsOthersChange(descriptor, token, scope);
    LocalFree(descriptor);
    return !changeable;
}

// The SID of an allowed entry, and its rights; NULL for kinds whose layout is
// not known here (they count as granting everything to anyone).
PSID AllowedEntrySid(ACE_HEADER* header, ACCESS_MASK* mask)
{
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        ACCESS_ALLOWED_ACE* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        *mask = entry->Mask;
        return &entry->SidStart;
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
        ACCESS_ALLOWED_OBJECT_ACE* entry = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(header);
        *mask = entry->Mask;
        // The two GUIDs are there only when their flags say so.
        BYTE* sid = reinterpret_cast<BYTE*>(&entry->ObjectType);
        if (entry->Flags & ACE_OBJECT_TYPE_PRESENT)
            sid += sizeof(GUID);
        if (entry->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT)
            sid += sizeof(GUID);
        return sid;
    }
    default:
        *mask = GENERIC_ALL;
        return NULL;
    }
}

BOOL IsAllowedEntry(BYTE type)
{
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE
           || type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE
           || type == ACCESS_ALLOWED_COMPOUND_ACE_TYPE;
}

// The full path of folder in the form "X:\..." without a trailing backslash
// (the root keeps its own), or FALSE when it cannot be judged.
BOOL JudgedForm(const wchar_t* folder, wchar_t* out)
{
    if (!folder || !folder[0] || HasDotComponent(folder))
        return FALSE;
    // "\\?\X:\..." is passed on by the system as written: strip the prefix.
    const wchar_t* path = folder;
    if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        path += 4;
    if (!((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) || path[1] != L':'
        || path[2] != L'\\')
        return FALSE;
    DWORD length = GetFullPathNameW(path, MAX_PATH, out, NULL);
    if (length == 0 || length >= MAX_PATH || out[1] != L':' || out[2] != L'\\')
        return FALSE;
    while (length > 3 && out[length - 1] == L'\\')
        out[--length] = L'\0';
    return TRUE;
}

// Visits the folders from the root of the volume down to folder itself; stops
// at the first that fails the rule and leaves it in prefix. TRUE when all pass.
BOOL WalkChainFromRoot(const wchar_t* judged, wchar_t* prefix, const RunningToken& token)
{
    int length = BoundedLength(judged, MAX_PATH);
    BoundedCopy(prefix, MAX_PATH, judged);
    prefix[3] = L'\0';
    if (!ObjectIsProtected(prefix, token, length == 3 ? ChangeObject : ChangeWhatIsBelow))
        return FALSE;
    // Each further folder ends before its separator, the last one at the end.
    for (int end = 4; end <= length; ++end) {
        if (end < length && judged[end] != L'\\')
            continue;
        BoundedCopy(prefix, MAX_PATH, judged);
        prefix[end] = L'\0';
        if (!ObjectIsProtected(prefix, token, end == length ? ChangeObject : ChangeWhatIsBelow))
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL ReadPathDescriptor(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor)
{
    *descriptor = NULL;
    if (!path || !path[0])
        return FALSE;
    BOOL read = g_descriptorQuery ? g_descriptorQuery(path, descriptor) : ReadSystemDescriptor(path, descriptor);
    if (read && *descriptor)
        return TRUE;
    if (*descriptor)
        LocalFree(*descriptor);
    *descriptor = NULL;
    return FALSE;
}

BOOL OwnerOfPathIsTrusted(const wchar_t* path, BOOL runningUserCounts)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ReadPathDescriptor(path, &descriptor))
        return FALSE;
    RunningToken token;
    ReadRunningToken(&token);
    if (runningUserCounts)
        token.split = FALSE;
    PSID owner = NULL;
    BOOL defaulted = FALSE;
    BOOL trusted = IsValidSecurityDescriptor(descriptor) && GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)
                   && owner && IsTrustedSid(owner, token);
    LocalFree(descriptor);
    return trusted;
}

BOOL ReadRunningToken(RunningToken* token)
{
    if (!token)
        return FALSE;
    ZeroMemory(token, sizeof(*token));
    token->split = FALSE;
    BOOL read = g_tokenQuery ? g_tokenQuery(token) : ReadSystemToken(token);
    if (!read) {
        ZeroMemory(token, sizeof(*token));
        token->split = TRUE;
    }
    return read;
}

RunningTokenQuery ReplaceRunningTokenQuery(RunningTokenQuery query)
{
    RunningTokenQuery previous = g_tokenQuery;
    g_tokenQuery = query;
    return previous;
}

ObjectDescriptorQuery ReplaceObjectDescriptorQuery(ObjectDescriptorQuery query)
{
    ObjectDescriptorQuery previous = g_descriptorQuery;
    g_descriptorQuery = query;
    return previous;
}

BOOL ReadHeldObjectDescriptor(HANDLE object, const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return FALSE;
    *descriptor = NULL;
    if (g_descriptorQuery)
        return path && g_descriptorQuery(path, descriptor) && *descriptor;
    PSID owner = NULL;
    PACL dacl = NULL;
    return GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                           NULL, &dacl, NULL, descriptor)
               == ERROR_SUCCESS
           && *descriptor;
}

BOOL IsTrustedSid(PSID sid, const RunningToken& token)
{
    if (!sid || !IsValidSid(sid))
        return FALSE;
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid))
        return TRUE;
    if (IsSidOf(sid, kNtAuthority, 6, kTrustedInstallerRids))
        return TRUE;
    return !token.split && token.User() && EqualSid(sid, token.User());
}

BOOL DescriptorLetsOthersChange(PSECURITY_DESCRIPTOR descriptor, const RunningToken& token, ChangeScope scope)
{
    ACCESS_MASK rights = scope == ChangeObject ? kChangeRights : kReplaceBelowRights;
    if (!descriptor || !IsValidSecurityDescriptor(descriptor))
        return TRUE;
    PSID owner = NULL;
    BOOL ownerDefaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) || !owner)
        return TRUE;
    BOOL trustedOwner = IsTrustedSid(owner, token);

    BOOL present = FALSE;
    BOOL daclDefaulted = FALSE;
    PACL dacl = NULL;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted))
        return TRUE;
    // No access list: everyone may do everything.
    if (!present || !dacl)
        return TRUE;

    ACL_SIZE_INFORMATION size;
    if (!GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation))
        return TRUE;
    // An OWNER RIGHTS entry replaces the rights that the owner has implicitly
    // (reading and rewriting the access list).
    BOOL ownerRightsEntry = FALSE;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* raw = NULL;
        if (!GetAce(dacl, i, &raw))
            return TRUE;
        ACE_HEADER* header = static_cast<ACE_HEADER*>(raw);
        if (!IsAllowedEntry(header->AceType) || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        ACCESS_MASK mask = 0;
        PSID sid = AllowedEntrySid(header, &mask);
        if (!sid || !IsValidSid(sid))
            return TRUE;
        if (IsCreatorSid(sid, kCreatorOwnerRid) || IsCreatorSid(sid, kCreatorGroupRid))
            continue;
        if (IsCreatorSid(sid, kOwnerRightsRid)) {
            ownerRightsEntry = TRUE;
            if ((mask & rights) && !trustedOwner)
                return TRUE;
            continue;
        }
        if ((mask & rights) && !IsTrustedSid(sid, token))
            return TRUE;
    }
    return !trustedOwner && !ownerRightsEntry;
}

BOOL PathLetsOthersChange(const wchar_t* path, ChangeScope scope)
{
    if (!path || !path[0])
        return TRUE;
    RunningToken token;
    ReadRunningToken(&token);
    return !ObjectIsProtected(path, token, scope);
}

BOOL FolderChainIsProtected(const wchar_t* folder)
{
    wchar_t judged[MAX_PATH];
    if (!JudgedForm(folder, judged))
        return FALSE;
    RunningToken token;
    ReadRunningToken(&token);
    wchar_t prefix[MAX_PATH];
    return WalkChainFromRoot(judged, prefix, token);
}

BOOL ContainingFolderChainIsProtected(const wchar_t* path)
{
    wchar_t folder[MAX_PATH];
    if (!path || !BoundedCopy(folder, MAX_PATH, path) || !CutAtLastBackslash(folder) || !folder[0])
        return FALSE;
    // "X:" alone names the current folder of the drive: the root is meant.
    if (folder[1] == L':' && folder[2] == L'\0' && !BoundedAppend(folder, MAX_PATH, L"\\"))
        return FALSE;
    return FolderChainIsProtected(folder);
}

BOOL FirstUnprotectedFolder(const wchar_t* folder, wchar_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return FALSE;
    out[0] = L'\0';
    wchar_t judged[MAX_PATH];
    if (!JudgedForm(folder, judged)) {
        if (folder)
            BoundedCopy(out, capacity, folder);
        return TRUE;
    }
    RunningToken token;
    ReadRunningToken(&token);
    wchar_t prefix[MAX_PATH];
    if (WalkChainFromRoot(judged, prefix, token))
        return FALSE;
    BoundedCopy(out, capacity, prefix);
    return TRUE;
}
