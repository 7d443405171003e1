#include "remoteaccess/HostUnregistration.h"
#include "remoteaccess/HostRequest.h"
#include "remoteaccess/RAHost.h"
#include "remoteaccess/RaConfigStore.h"
#include "remoteaccess/RaScrambler.h"
#include "util/BoundedText.h"
#include "util/RemovalLog.h"
#include "util/UrlSettings.h"
#include "util/WinInetBinding.h"
#include "util/unurl/UrlMgr.h"
#include <new>
#include <shlwapi.h>
#include <string.h>

namespace {

const DWORD kAnswerWaitMs = 30000;
const DWORD kPumpIntervalMs = 50;
// Offered to the registry; each buffer is one byte larger.
const DWORD kSiteUrlSize = 255;
const DWORD kNameSize = 63;
const DWORD kScrambledSize = 511;
const int kTokenChars = 512;

// Reads a scrambled value and unscrambles it into plain (capacity bytes).
void ReadScrambled(const char* name, char* plain, int capacity)
{
    char scrambled[kScrambledSize + 1];
    plain[0] = '\0';
    if (ReadRaString(name, "", kScrambledSize, scrambled) > 0)
        UnscrambleText(scrambled, plain, capacity);
    SecureZeroMemory(scrambled, sizeof(scrambled));
}

// The length of scheme when text starts with it, in any case; else 0.
int SchemeLength(const char* text, const char* scheme)
{
    int length = lstrlenA(scheme);
    return StrCmpNIA(text, scheme, length) == 0 ? length : 0;
}

} // namespace

void CRAHost::LoadHostSettings()
{
    LoadStatusLog();
    DeleteRaSubkey("test");

    char stored[kSiteUrlSize + 1];
    ReadRaString("SURL", "", kSiteUrlSize, stored);
    int https = SchemeLength(stored, "https://");
    int scheme = https ? https : SchemeLength(stored, "http://");
    siteSchemeSecure = https != 0;
    BoundedCopyA(siteUrl, kSiteUrlChars, stored + scheme);
    if (scheme)
        WriteRaString("SURL", siteUrl);
    // The scheme is gone from the store now; its secure flag keeps what it
    // said, so that a later run that reads the settings again (this one may
    // send nothing) still reaches the site over TLS only.
    if (siteSchemeSecure && ReadRaUnsigned("SupportSSL", 0) != 1)
        WriteRaString("SupportSSL", "1");

    ReadRaString("WID", "", kNameSize, siteId);
    ReadRaString("HNA", "", kNameSize, hostName);
    ReadScrambled("WPW", sitePassword, kHostPasswordChars);
    ReadScrambled("HPW", hostPassword, kHostPasswordChars);
    hostNumber = ReadRaUnsigned("HID", 0);

    pendingRequest = NULL;
    done = 0;
    pendingOperation = HostOpNone;

    // The request service reads the proxy and the credentials from this store
    // and hands every answer to the host record.
    SetUrlSettingsSource(ReadRaProxySettings, ReadRaProxyCredentials, ReadRaServerCredentials);
    g_UrlMgr.SetCallback(OnHostResponse);
    BindWinInet();
    g_UrlMgr.Start();
}

void CRAHost::UnregisterHost()
{
    // The second form needs neither the site id nor the host name.
    DWORD smt = hostNumber != 0 && siteUrl[0] ? ReadRaUnsigned("ISSMT", 0) : 0;
    if (hostNumber == 0 || !siteUrl[0] || (smt == 0 && (!siteId[0] || !hostName[0]))) {
        LogHostSettingsKept(RuleNoHostRegistration);
        return;
    }

    char address[kSiteAddressChars];
    if (!PrepareSiteAddress(siteUrl, address, kSiteAddressChars)) {
        LogHostSettingsKept(RuleSiteAddressTooLong);
        return;
    }
    char token[kTokenChars];
    ReadScrambled("RTN", token, kTokenChars);

    HostRequestParts parts;
    parts.siteAddress = address;
    parts.siteId = siteId;
    parts.sitePassword = sitePassword;
    parts.hostName = hostName;
    parts.hostPassword = hostPassword;
    parts.hostNumber = hostNumber;
    parts.token = token;
    parts.reportedHostId = ReadRaUnsigned("HID", 0);
    parts.smtForm = smt != 0;
    char url[kHostUrlChars];
    BOOL built = BuildUnregisterUrl(parts, url, kHostUrlChars);
    SecureZeroMemory(token, sizeof(token));
    // A request that does not fit whole is not sent, and the settings stay.
    if (!built) {
        LogHostSettingsKept(RuleRequestTooLong);
        return;
    }

    done = 0;
    pendingRequest = NULL;
    pendingOperation = HostOpUnregister;
    useSecure = ReadRaUnsigned("SupportSSL", 0) == 1 || siteSchemeSecure;
    answerResult = 0;
    DWORD submitted = g_UrlMgr.SubmitUrl(&pendingRequest, url, useSecure);
    // Only the address goes on living here: the query carries the passwords and the token.
    char* query = strchr(url, '?');
    if (query)
        SecureZeroMemory(query, sizeof(url) - (query - url));
    if (submitted != 0) {
        pendingRequest = NULL;
        pendingOperation = HostOpNone;
        LogHostSettingsKept(RuleRequestNotSent);
        return;
    }

    // The completion runs on this thread, inside Pump.
    DWORD start = GetTickCount();
    while (!done) {
        if (GetTickCount() - start > kAnswerWaitMs)
            break;
        SleepPrescribed(kPumpIntervalMs);
        g_UrlMgr.Pump();
    }
    LogRemovalRequest(url, done ? answerResult : WAIT_TIMEOUT);

    pendingRequest = NULL;
    pendingOperation = HostOpNone;
    DeleteRaSubkey("General");
    DeleteRaSubkey("Applications");
    SecureZeroMemory(siteUrl, sizeof(siteUrl));
    SecureZeroMemory(sitePassword, sizeof(sitePassword));
    SecureZeroMemory(hostName, sizeof(hostName));
    SecureZeroMemory(hostPassword, sizeof(hostPassword));
    hostNumber = 0;
}

void CRAHost::CleanupHost()
{
    pendingRequest = NULL;
    done = 0;
    pendingOperation = HostOpNone;
    g_UrlMgr.Shutdown();
    UnbindWinInet();
    SaveStatusLog();
    FreeStatusRecords(statusRecords);
    statusRecords = NULL;
    statusCount = 0;
}

void LogHostSettingsKept(RemovalRule rule)
{
    LogRaSubkeyKept("General", rule);
    LogRaSubkeyKept("Applications", rule);
    // Gone once the settings were loaded; still there when they never were.
    LogRaSubkeyKept("test", rule);
}

void UnregisterRemoteAccessHost()
{
    CRAHost* host = new (std::nothrow) CRAHost;
    if (!host)
        return;
    host->LoadHostSettings();
    host->UnregisterHost();
    host->CleanupHost();
    delete host;
}
