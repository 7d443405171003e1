#pragma once
// The host-unregistration request to the remote-access web service: the
// site address as the service expects it and the two forms of the URL.
#include <windows.h>
#include "remoteaccess/RaScrambler.h"

// Capacities, terminator included. The site id is at most 62 bytes of ANSI
// text, which encode to at most 186 characters.
const int kSiteAddressChars = 256;
const int kEncodedSiteIdChars = 190;
const int kEncodedHostNameChars = 512;
const int kHostUrlChars = 2048;

// Copies letters and digits, turns a space into "+" and every other byte
// into "%" and two lower-case hexadecimal digits. The output is cut before
// it would exceed capacity - 1 characters, and terminated. Returns TRUE when
// the whole text was encoded.
BOOL EncodeUrlComponent(const char* text, char* output, int capacity);

// The site address of the request from the stored one (without scheme): a
// path that is only "/zenqo" (any case) goes; an address then without path
// whose first label L ends before position 128 gets "/" + L appended.
// FALSE when the result does not fit in capacity.
BOOL PrepareSiteAddress(const char* siteUrl, char* address, int capacity);

// Appends the parts of a URL to a caller's buffer and keeps track of whether
// everything so far fitted. A scrambled part passes through the builder's
// scratch buffer, which is wiped as soon as the part is appended.
class CUrlBuilder {
public:
    CUrlBuilder(char* buffer, int capacity);
    ~CUrlBuilder();
    void Append(const char* text);
    void AppendUnsigned(DWORD value);
    void AppendSigned(int value);
    // encodedCapacity is at most kEncodedHostNameChars.
    void AppendEncoded(const char* text, int encodedCapacity);
    void AppendScrambled(const char* plain);
    BOOL Fitted() const { return fitted; }
    // The scratch buffer of the scrambled parts (kScrambledBufferChars bytes).
    const char* Scratch() const { return scratch; }

private:
    CUrlBuilder(const CUrlBuilder&);
    CUrlBuilder& operator=(const CUrlBuilder&);
    char* url;
    int capacity;
    BOOL fitted;
    char scratch[kScrambledBufferChars];
};

// What goes into the request.
struct HostRequestParts {
    const char* siteAddress;    // prepared
    const char* siteId;
    const char* sitePassword;   // plain
    const char* hostName;
    const char* hostPassword;   // plain
    DWORD hostNumber;
    const char* token;          // plain
    DWORD reportedHostId;       // "HID" as read again just before the request
    BOOL smtForm;               // "ISSMT" nonzero: the second form
};

// Builds the URL of the request into url, up to its first white-space
// character. FALSE, with an empty url, when it would not fit in capacity:
// a cut request is never sent.
BOOL BuildUnregisterUrl(const HostRequestParts& parts, char* url, int capacity);
