#include "util/AccountName.h"
#include "util/BoundedText.h"
#include <sddl.h>

namespace {

const int kNameChars = 256;

} // namespace

BOOL DescribeAccount(PSID sid, wchar_t* out, int capacity)
{
    if (capacity <= 0)
        return FALSE;
    out[0] = L'\0';
    if (!sid || !IsValidSid(sid))
        return FALSE;
    wchar_t name[kNameChars] = L"";
    wchar_t domain[kNameChars] = L"";
    DWORD nameChars = kNameChars;
    DWORD domainChars = kNameChars;
    SID_NAME_USE use;
    if (LookupAccountSidW(NULL, sid, name, &nameChars, domain, &domainChars, &use) && name[0]) {
        BOOL fitted = TRUE;
        if (domain[0])
            fitted = BoundedCopy(out, capacity, domain) && BoundedAppend(out, capacity, L"\\");
        return BoundedAppend(out, capacity, name) && fitted;
    }
    wchar_t* text = NULL;
    if (!ConvertSidToStringSidW(sid, &text))
        return FALSE;
    BOOL fitted = BoundedCopy(out, capacity, text);
    LocalFree(text);
    return fitted;
}

BOOL DescribeTokenUser(HANDLE token, wchar_t* out, int capacity)
{
    BYTE buffer[256];
    DWORD bytes = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &bytes)) {
        if (capacity > 0)
            out[0] = L'\0';
        return FALSE;
    }
    return DescribeAccount(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, out, capacity);
}
