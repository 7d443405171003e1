#pragma once
// Test doubles around the request service: the settings readers (proxy
// setting and credentials, as the remote-access store would give them) and a
// completion callback that records what it receives.
#include <windows.h>
#include <string>
#include <vector>
#include "util/unurl/UrlMgr.h"

namespace qxtest {

// Registers readers that serve these fields while the object lives.
struct UrlSettings {
    bool proxyConfigured;
    std::string proxyServer;
    std::string proxyBypass;
    bool hasProxyUser;
    std::string proxyUser;
    std::string proxyPassword;
    bool hasServerUser;
    std::string serverUser;
    std::string serverPassword;

    UrlSettings();
    ~UrlSettings();
};

struct Completion {
    CUrlRequest* request;
    DWORD value;
    bool hasData;
    std::string data;
    bool spareByteWritable;   // the byte behind the body could be set to zero
};

// The callback of every request of the test managers; records into Completions().
void RecordCompletion(CUrlRequest* request, DWORD value, BYTE* data);
std::vector<Completion>& Completions();

// Clears the completions, registers RecordCompletion, binds WinInet and
// starts manager; returns Start's result.
DWORD StartManager(CUrlMgr& manager);
// Shuts manager down and unbinds WinInet.
void StopManager(CUrlMgr& manager);

// Submits url to manager (started on demand), pumps every 50 ms until the
// callback ran or waitMs passed, and shuts the manager down. Returns the
// submission's result code.
DWORD RunRequest(CUrlMgr& manager, const std::string& url, BOOL secure, DWORD waitMs = 15000,
                 CUrlRequest** submitted = NULL);

} // namespace qxtest
