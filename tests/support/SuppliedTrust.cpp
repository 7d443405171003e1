/*
 * Swaps the trust check's two queries, for the running token and for an object's descriptor, for
 * functions that answer from one global record. The constructor fills the record's kind before it
 * installs them, and the destructor puts the former queries back before it frees the record. As
 * the record is global, one object may live at a time. A path without a supplied descriptor is
 * answered from the system's real security information.
 */
#include "SuppliedTrust.h"
#include "TestSupport.h"
#include <aclapi.h>
#include <sddl.h>
#include "filesystem/FolderRule.h"
#include "util/RemovalLog.h"

namespace qxtest {

namespace {

struct Supplied {
    SuppliedTrust::TokenKind kind;
    std::map<std::wstring, std::wstring> descriptors;  // by upper-cased path
    RunningTokenQuery previousToken;
    ObjectDescriptorQuery previousDescriptor;
};

Supplied* g_supplied = NULL;

// Brings spellings of a path to one form: "\\?\c:\temp\" and "C:\Temp" both become "C:\TEMP". The
// length test keeps the backslash of a root such as "C:\".
std::wstring Key(const std::wstring& path)
{
    std::wstring key = ToUpperAscii(path);
    if (key.compare(0, 4, L"\\\\?\\") == 0)
        key.erase(0, 4);
    while (key.size() > 3 && key[key.size() - 1] == L'\\')
        key.erase(key.size() - 1);
    return key;
}

BOOL SuppliedToken(RunningToken* token)
{
    ZeroMemory(token, sizeof(*token));
    PSID sid = NULL;
    if (!ConvertStringSidToSidW(RunningUserSid().c_str(), &sid))
        return FALSE;
    // The SID is copied into the token's own buffer, so the converted one can be freed at once.
    token->hasUser = CopySid(sizeof(token->sid), token->sid, sid);
    LocalFree(sid);
    token->split = g_supplied->kind == SuppliedTrust::TokenSplit;
    return token->hasUser;
}

BOOL SuppliedDescriptor(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor)
{
    std::map<std::wstring, std::wstring>::const_iterator found = g_supplied->descriptors.find(Key(path));
    if (found != g_supplied->descriptors.end()) {
        std::wstring sddl = SddlWithUser(found->second, RunningUserSid());
        return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor, NULL);
    }
    PSID owner = NULL;
    PACL dacl = NULL;
    // The owner and the list point into the descriptor, so that alone is handed on. Like the
    // converted one above, it is freed with LocalFree.
    return GetNamedSecurityInfoW(const_cast<wchar_t*>(path), SE_FILE_OBJECT,
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, NULL, &dacl, NULL,
                                 descriptor)
           == ERROR_SUCCESS;
}

} // namespace

SuppliedTrust::SuppliedTrust(TokenKind kind)
{
    g_supplied = new Supplied;
    g_supplied->kind = kind;
    g_supplied->previousToken = ReplaceRunningTokenQuery(SuppliedToken);
    g_supplied->previousDescriptor = ReplaceObjectDescriptorQuery(SuppliedDescriptor);
}

SuppliedTrust::~SuppliedTrust()
{
    ReplaceRunningTokenQuery(g_supplied->previousToken);
    ReplaceObjectDescriptorQuery(g_supplied->previousDescriptor);
    delete g_supplied;
    g_supplied = NULL;
}

void SuppliedTrust::Describe(const std::wstring& path, const std::wstring& sddl)
{
    g_supplied->descriptors[Key(path)] = sddl;
}

void SuppliedTrust::OthersMayChange(const std::wstring& path)
{
    Describe(path, L"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1301bf;;;AU)");
}

std::wstring SddlWithUser(const std::wstring& sddl, const std::wstring& user)
{
    std::wstring result;
    for (size_t i = 0; i < sddl.size(); ++i) {
        // In "O:UD:(A;;FA;;;U)" both U's match, the first after "O:", the second between ";" and
        // ")". The U of "AU" follows a letter and stays.
        bool ownerField = sddl[i] == L'U' && i >= 2 && sddl.compare(i - 2, 2, L"O:") == 0;
        bool entryField = sddl[i] == L'U' && i >= 1 && sddl[i - 1] == L';' && i + 1 < sddl.size()
                          && sddl[i + 1] == L')';
        result += ownerField || entryField ? user : std::wstring(1, sddl[i]);
    }
    return result;
}

std::wstring RunningUserSid()
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    // An array of DWORD_PTR gives TOKEN_USER its alignment, with room behind it for the longest
    // SID.
    DWORD_PTR buffer[(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE) / sizeof(DWORD_PTR) + 1];
    DWORD needed = 0;
    std::wstring text;
    wchar_t* converted = NULL;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &needed)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &converted)) {
        text = converted;
        LocalFree(converted);
    }
    CloseHandle(token);
    return text;
}

} // namespace qxtest
