#include "filesystem/TrustedFile.h"
#include "filesystem/LoadScope.h"
#include "filesystem/PathGuards.h"
#include "util/Owners.h"
#include <aclapi.h>

namespace {

// NT SERVICE\TrustedInstaller, the owner of the system's own files.
SID_IDENTIFIER_AUTHORITY kNtAuthority = {SECURITY_NT_AUTHORITY};
const DWORD kTrustedInstallerRids[] = {SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649u, 1831038044,
                                       1853292631, 2271478464u};

BOOL IsTrustedInstaller(PSID sid)
{
    PSID trustedInstaller = NULL;
    if (!AllocateAndInitializeSid(&kNtAuthority, 6, kTrustedInstallerRids[0], kTrustedInstallerRids[1],
                                  kTrustedInstallerRids[2], kTrustedInstallerRids[3], kTrustedInstallerRids[4],
                                  kTrustedInstallerRids[5], 0, 0, &trustedInstaller))
        return FALSE;
    BOOL equal = EqualSid(sid, trustedInstaller);
    FreeSid(trustedInstaller);
    return equal;
}

// The running user's SID, copied into a buffer of the caller.
struct RunningUser {
    // Pointer-aligned, as TOKEN_USER wants.
    DWORD_PTR buffer[(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE) / sizeof(DWORD_PTR) + 1];
    PSID Read()
    {
        HANDLE rawToken = NULL;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken))
            return NULL;
        CHandleOwner token(rawToken);
        DWORD needed = 0;
        if (!GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &needed))
            return NULL;
        return reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    }
};

// TRUE when the opened object is a plain file: no folder and no link.
BOOL IsPlainFile(HANDLE file)
{
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!ReadAttributeTag(file, &attributes, &tag)) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(file, &info))
            return FALSE;
        // Without the tag a reparse point counts as a link.
        return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    }
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !CountsAsLink(attributes, TRUE, tag);
}

BOOL HasTrustedOwner(HANDLE file)
{
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL, NULL, NULL, &descriptor)
        != ERROR_SUCCESS)
        return FALSE;
    RunningUser user;
    BOOL trusted = IsTrustedFileOwner(owner, user.Read());
    LocalFree(descriptor);
    return trusted;
}

} // namespace

BOOL IsTrustedFileOwner(PSID owner, PSID runningUser)
{
    if (!owner || !IsValidSid(owner))
        return FALSE;
    if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid))
        return TRUE;
    if (IsTrustedInstaller(owner))
        return TRUE;
    return runningUser && IsValidSid(runningUser) && EqualSid(owner, runningUser);
}

CTrustedFile::CTrustedFile() : file(INVALID_HANDLE_VALUE)
{
}

CTrustedFile::~CTrustedFile()
{
    Release();
}

BOOL CTrustedFile::Acquire(const wchar_t* path)
{
    Release();
    // Folders whose files no one may run refuse every file.
    if (!path || !*path || IsLoadingSuspended() || PathIsLink(path))
        return FALSE;
    // Readers (the loader among them) may still open it; writers and
    // deleters, who could swap it, may not until it is released.
    CHandleOwner opened(CreateFileW(path, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    if (!opened.IsValid() || !IsPlainFile(opened.Get()) || !HasTrustedOwner(opened.Get()))
        return FALSE;
    file = opened.Detach();
    return TRUE;
}

void CTrustedFile::Release()
{
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
}
