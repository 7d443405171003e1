/*
 * Ranks the current user as administrator, power user or plain user by the groups in the process
 * token, and compares that with the group recorded at installation. GetUserGroup fetches the token
 * data and ClassifyTokenGroups judges it. An unreadable token counts as a plain user, while a
 * missing record counts as an administrator's installation, so doubt on either side leans towards
 * refusal.
 */
#include "shell/UserGroup.h"
#include "shell/Platform.h"
#include "util/Owners.h"

namespace {

const wchar_t kUninstallEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

class CBuiltinSid {
public:
    explicit CBuiltinSid(DWORD rid) : sid(NULL)
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        // Two sub-authorities, the built-in domain and the given alias, make up the SID; for
        // administrators that is S-1-5-32-544.
        if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0, &sid))
            sid = NULL;
    }
    ~CBuiltinSid() { if (sid) FreeSid(sid); }
    PSID Get() const { return sid; }
private:
    // Copying is blocked because two owners would free the same SID.
    CBuiltinSid(const CBuiltinSid&);
    CBuiltinSid& operator=(const CBuiltinSid&);
    PSID sid;
};

// Reads one token information class into a LocalAlloc block the caller owns.
void* QueryToken(HANDLE token, TOKEN_INFORMATION_CLASS infoClass)
{
    DWORD needed = 0;
    // This call is expected to fail; it serves to learn the size, which varies with the number of
    // groups.
    GetTokenInformation(token, infoClass, NULL, 0, &needed);
    if (needed == 0)
        return NULL;
    void* block = LocalAlloc(LPTR, needed);
    if (!block)
        return NULL;
    if (!GetTokenInformation(token, infoClass, block, needed, &needed)) {
        LocalFree(block);
        return NULL;
    }
    return block;
}

} // namespace

// Administrators outrank power users, so a match with them returns at once, while a power user
// match only raises the answer and the search goes on. A group counts by its SID alone, without
// regard to its attributes. Either argument may be NULL and is then passed over.
int ClassifyTokenGroups(PSID primaryGroup, const TOKEN_GROUPS* groups)
{
    int answer = GroupUsers;
    CBuiltinSid administrators(DOMAIN_ALIAS_RID_ADMINS);
    CBuiltinSid powerUsers(DOMAIN_ALIAS_RID_POWER_USERS);
    // Without both reference SIDs no comparison is possible, so the lowest rank is returned.
    if (!administrators.Get() || !powerUsers.Get())
        return answer;

    if (primaryGroup) {
        if (EqualSid(primaryGroup, administrators.Get()))
            return GroupAdministrators;
        if (EqualSid(primaryGroup, powerUsers.Get()))
            answer = GroupPowerUsers;
    }
    if (groups) {
        for (DWORD i = 0; i < groups->GroupCount; ++i) {
            if (EqualSid(groups->Groups[i].Sid, administrators.Get()))
                return GroupAdministrators;
            if (EqualSid(groups->Groups[i].Sid, powerUsers.Get()))
                answer = GroupPowerUsers;
        }
    }
    return answer;
}

int GetUserGroup()
{
    HANDLE rawToken = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return GroupUsers;
    CHandleOwner token(rawToken);

    TOKEN_PRIMARY_GROUP* primary =
        static_cast<TOKEN_PRIMARY_GROUP*>(QueryToken(token.Get(), TokenPrimaryGroup));
    TOKEN_GROUPS* groups = static_cast<TOKEN_GROUPS*>(QueryToken(token.Get(), TokenGroups));
    // The SIDs in both structures point into the blocks returned by QueryToken, so these may be
    // freed only after the classification.
    int answer = ClassifyTokenGroups(primary ? primary->PrimaryGroup : NULL, groups);
    if (groups)
        LocalFree(groups);
    if (primary)
        LocalFree(primary);
    return answer;
}

int GetInstallerGroup()
{
    DWORD answer = GroupAdministrators;
    CRegKey entry;
    // The machine-wide entry is consulted only when the per-user one does not open.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallEntryKey, 0, KEY_READ, entry.Receive()) != ERROR_SUCCESS) {
        if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kUninstallEntryKey, entry.Receive()) != ERROR_SUCCESS)
            return GroupAdministrators;
    }
    // The per-user entry wins whenever it opens, even without the value.
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    // Only a complete REG_DWORD is accepted. A missing value or one of another type or size leaves
    // the administrators default in place.
    if (RegQueryValueExW(entry.Get(), L"InstallerGroup", NULL, &type,
                         reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS
        && type == REG_DWORD && size == sizeof(value)) {
        answer = value;
    }
    return static_cast<int>(answer);
}

// Administrators may remove any installation, and power users any but one recorded for
// administrators. Everyone else, including an unknown user code, needs a record of plain users; an
// unknown recorded code therefore stops them but not a power user.
BOOL IsGroupAllowedToUninstall(int userGroup, int recordedGroup)
{
    switch (userGroup) {
    case GroupAdministrators:
        return TRUE;
    case GroupPowerUsers:
        return recordedGroup != GroupAdministrators;
    default:
        return recordedGroup == GroupUsers;
    }
}
