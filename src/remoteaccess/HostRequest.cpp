#include "remoteaccess/HostRequest.h"
#include "util/BoundedText.h"
#include <string.h>

namespace {

const int kFirstLabelLimit = 128;
// Holds the longest value, "-2147483648", with its terminator (12 characters).
const int kNumberChars = 16;

BOOL IsUnreservedAlphanumeric(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

BOOL IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

CUrlBuilder::CUrlBuilder(char* buffer, int capacity) : url(buffer), capacity(capacity), fitted(TRUE)
{
    url[0] = '\0';
    scratch[0] = '\0';
}

CUrlBuilder::~CUrlBuilder()
{
    SecureZeroMemory(scratch, sizeof(scratch));
}

void CUrlBuilder::Append(const char* text)
{
    fitted = BoundedAppendA(url, capacity, text) && fitted;
}

void CUrlBuilder::AppendUnsigned(DWORD value)
{
    char text[kNumberChars];
    wsprintfA(text, "%u", value);
    Append(text);
}

void CUrlBuilder::AppendSigned(int value)
{
    char text[kNumberChars];
    wsprintfA(text, "%d", value);
    Append(text);
}

void CUrlBuilder::AppendEncoded(const char* text, int encodedCapacity)
{
    char encoded[kEncodedHostNameChars];
    fitted = EncodeUrlComponent(text, encoded, encodedCapacity) && fitted;
    Append(encoded);
}

void CUrlBuilder::AppendScrambled(const char* plain)
{
    // The scrambled text is the password to anyone who holds the key table.
    ScrambleText(plain, scratch);
    Append(scratch);
    SecureZeroMemory(scratch, sizeof(scratch));
}

BOOL EncodeUrlComponent(const char* text, char* output, int capacity)
{
    static const char kDigits[] = "0123456789abcdef";
    if (!output || capacity < 1)
        return FALSE;
    int length = 0;
    output[0] = '\0';
    if (!text)
        return TRUE;
    // Read as unsigned, because a negative char would give a negative index into kDigits.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        int needed = IsUnreservedAlphanumeric(*p) || *p == ' ' ? 1 : 3;
        // Tests the whole escape at once, so the output never ends inside a "%xx". "a &" needs 1 +
        // 1 + 3 bytes plus the terminator and becomes "a+%26".
        if (length + needed > capacity - 1)
            return FALSE;
        if (needed == 1) {
            output[length++] = *p == ' ' ? '+' : static_cast<char>(*p);
        } else {
            output[length++] = '%';
            output[length++] = kDigits[*p >> 4];
            output[length++] = kDigits[*p & 0xF];
        }
        output[length] = '\0';
    }
    return TRUE;
}

BOOL PrepareSiteAddress(const char* siteUrl, char* address, int capacity)
{
    if (!BoundedCopyA(address, capacity, siteUrl))
        return FALSE;
    char* slash = strchr(address, '/');
    if (slash && lstrcmpiA(slash, "/zenqo") == 0) {
        *slash = '\0';
        slash = NULL;
    }
    if (slash)
        return TRUE;
    // "abc.def/Zenqo" has lost its path by now and leaves as "abc.def/abc"; an address with
    // another path was returned unchanged above.
    const char* dot = strchr(address, '.');
    if (!dot || dot - address >= kFirstLabelLimit)
        return TRUE;
    char label[kFirstLabelLimit];
    int labelLength = static_cast<int>(dot - address);
    // The label needs its own terminated copy, since it is appended to the buffer it comes from.
    memcpy(label, address, labelLength);
    label[labelLength] = '\0';
    BOOL fitted = BoundedAppendA(address, capacity, "/");
    return BoundedAppendA(address, capacity, label) && fitted;
}

BOOL BuildUnregisterUrl(const HostRequestParts& parts, char* url, int capacity)
{
    CUrlBuilder builder(url, capacity);
    builder.Append("http://");
    builder.Append(parts.siteAddress);
    if (!parts.smtForm) {
        builder.Append("/r.php?AT=UR&WID=");
        builder.AppendEncoded(parts.siteId, kEncodedSiteIdChars);
        builder.Append("&WPW=");
        builder.AppendScrambled(parts.sitePassword);
        builder.Append("&RAHN=");
        builder.AppendEncoded(parts.hostName, kEncodedHostNameChars);
        builder.Append("&RAHP=");
        // An empty or missing password still sends the field, with no value.
        if (parts.hostPassword && parts.hostPassword[0])
            builder.AppendScrambled(parts.hostPassword);
    } else {
        builder.Append("/sc30/smt.php?AT=UR&RAID=");
        builder.AppendUnsigned(parts.hostNumber);
        builder.Append("&TK=");
        builder.Append(parts.token);
    }
    builder.Append("&RAHID=");
    // The service reads the host id as a signed 32-bit number.
    builder.AppendSigned(static_cast<int>(parts.reportedHostId));
    if (!builder.Fitted()) {
        // The partial URL can already hold the scrambled passwords, so the whole buffer is wiped.
        SecureZeroMemory(url, capacity);
        return FALSE;
    }
    // siteAddress and token go in unencoded and may carry white space, such as a trailing line
    // break; the URL ends at the first one.
    for (char* p = url; *p; ++p) {
        if (IsWhiteSpace(*p)) {
            *p = '\0';
            break;
        }
    }
    return TRUE;
}
