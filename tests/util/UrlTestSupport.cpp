/*
 * Feeds chosen proxy and credential settings to the request code and runs a request manager
 * through one start, submit, pump and stop cycle. A living UrlSettings is reached by the
 * registered readers through one file-level pointer, and they fail when it is null or the matching
 * flag is off. Finished requests land in a single list shared by all managers, which is emptied at
 * each start.
 */
#include "UrlTestSupport.h"
#include <string.h>
#include "util/UrlSettings.h"
#include "util/WinInetBinding.h"

namespace qxtest {

namespace {

// Holds one object at a time: a second UrlSettings would take over, and the end of either one
// clears the pointer.
UrlSettings* active;

void Fill(char* buffer, size_t size, const std::string& text)
{
    // lstrcpynA copies at most size - 1 characters and adds the terminator, so longer text is cut.
    lstrcpynA(buffer, text.c_str(), static_cast<int>(size));
}

BOOL ReadProxySettings(char* server, char* bypass)
{
    if (!active || !active->proxyConfigured)
        return FALSE;
    // The fields are read at each call, so a test may change them after constructing the settings.
    Fill(server, kProxyServerBufferSize, active->proxyServer);
    Fill(bypass, kProxyBypassBufferSize, active->proxyBypass);
    return TRUE;
}

BOOL ReadProxyCredentials(char* user, char* password)
{
    if (!active || !active->hasProxyUser)
        return FALSE;
    Fill(user, kCredentialBufferSize, active->proxyUser);
    Fill(password, kCredentialBufferSize, active->proxyPassword);
    return TRUE;
}

BOOL ReadServerCredentials(char* user, char* password)
{
    if (!active || !active->hasServerUser)
        return FALSE;
    Fill(user, kCredentialBufferSize, active->serverUser);
    Fill(password, kCredentialBufferSize, active->serverPassword);
    return TRUE;
}

}  // namespace

UrlSettings::UrlSettings() : proxyConfigured(false), hasProxyUser(false), hasServerUser(false)
{
    active = this;
    SetUrlSettingsSource(ReadProxySettings, ReadProxyCredentials, ReadServerCredentials);
}

UrlSettings::~UrlSettings()
{
    SetUrlSettingsSource(NULL, NULL, NULL);
    active = NULL;
}

std::vector<Completion>& Completions()
{
    static std::vector<Completion> completions;
    return completions;
}

void RecordCompletion(CUrlRequest* request, DWORD value, BYTE* data)
{
    Completion completion;
    completion.request = request;
    completion.value = value;
    completion.hasData = data != NULL;
    completion.spareByteWritable = false;
    if (data) {
        // With a body, value is its length in bytes, so embedded zeros are kept. The copy is taken
        // before the terminator is written.
        completion.data.assign(reinterpret_cast<const char*>(data), value);
        // The client terminates the body in place.
        data[value] = 0;
        completion.spareByteWritable = request->DataCapacity() > value;
    }
    Completions().push_back(completion);
}

DWORD StartManager(CUrlMgr& manager)
{
    // A leftover completion would end RunRequest's wait loop before its own request had finished.
    Completions().clear();
    manager.SetCallback(RecordCompletion);
    BindWinInet();
    return manager.Start();
}

void StopManager(CUrlMgr& manager)
{
    // The manager stops while the WinInet entry points are still set; unbinding clears them.
    manager.Shutdown();
    UnbindWinInet();
}

DWORD RunRequest(CUrlMgr& manager, const std::string& url, BOOL secure, DWORD waitMs, CUrlRequest** submitted)
{
    StartManager(manager);
    CUrlRequest* request = NULL;
    DWORD code = manager.SubmitUrl(&request, url.c_str(), secure);
    if (submitted)
        *submitted = request;
    if (code == 0) {
        DWORD start = GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        while (Completions().empty() && GetTickCount() - start < waitMs) {
            Sleep(50);
            manager.Pump();
        }
    }
    StopManager(manager);
    return code;
}

} // namespace qxtest
