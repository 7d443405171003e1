#pragma once
// The host record of the host-unregistration exchange: the registration data
// loaded from the remote-access store, the request awaited and the agent's
// status log. One record exists at a time, only during
// UnregisterRemoteAccessHost; g_pRAHost points to it meanwhile.
#include <windows.h>
#include "remoteaccess/StatusLog.h"

class CUrlRequest;

// The operation a host record awaits; 0 is none.
enum HostOperation {
    HostOpNone = 0,
    HostOpUnregister = 2,
};

const int kSiteUrlChars = 256;
const int kSiteIdChars = 64;
const int kHostNameChars = 64;
const int kHostPasswordChars = 16;   // at most 15 plain characters

class CRAHost {
public:
    CRAHost();
    virtual ~CRAHost();

    // Loads the status log and the registration data, deletes the store's
    // "test" subkey, normalises "SURL", binds WinInet and starts the request manager.
    void LoadHostSettings();
    // Sends the unregistration request and waits up to 30 s for its answer;
    // deletes the store's "General" and "Applications" subkeys once a request
    // was sent, answered or not. Sends nothing without a host number, a site
    // address or (first form) a site id and host name.
    void UnregisterHost();
    // Stops the request manager, releases WinInet, writes the status log back
    // and lets it go.
    void CleanupHost();

    void LoadStatusLog();
    void SaveStatusLog();

    char siteUrl[kSiteUrlChars];          // "SURL" without scheme
    char siteId[kSiteIdChars];            // "WID"
    char sitePassword[kHostPasswordChars];  // "WPW", unscrambled
    char hostName[kHostNameChars];        // "HNA"
    DWORD hostNumber;                     // "HID"; 0 = nothing to unregister
    char hostPassword[kHostPasswordChars];  // "HPW", unscrambled
    int useSecure;                        // the request goes over TLS
    CUrlRequest* pendingRequest;          // identity of the awaited request; never dereferenced
    int done;                             // set by OnHostResponse
    DWORD answerResult;                   // 0, or the error the request service reported
    int pendingOperation;                 // a HostOperation
    StatusRecord* statusRecords;          // kStatusRecordCapacity records, or NULL
    DWORD statusCount;
    CStatusLogFile statusLog;             // held from LoadStatusLog to SaveStatusLog

    // The stored site address named the "https://" scheme: the request goes
    // over TLS whatever "SupportSSL" says, so that the passwords and the
    // token never travel in the clear.
    BOOL siteSchemeSecure;

private:
    CRAHost(const CRAHost&);
    CRAHost& operator=(const CRAHost&);
};

extern CRAHost* g_pRAHost;

// Completion callback of every request of the request manager, called on the
// thread that pumps it: ends the host record's wait when the request is the
// one it awaits, whatever the outcome. data, when given, has room for a zero
// byte at data[value].
void OnHostResponse(CUrlRequest* request, DWORD value, BYTE* data);
