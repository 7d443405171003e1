// Rig part "agentsettings": the remote-access agent's settings of a
// registered host (see RigAgentSettings.h). The host unregistration sends
// them to the site's web service and then deletes "General" and
// "Applications"; "test" goes whenever the settings are loaded. The site is
// a loopback address that nothing listens on unless a test starts its fake
// web service there, so that no request ever leaves the machine.
#include "RigAgentSettings.h"
#include "RigParts.h"
#include "RigScrambledText.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"agentsettings";
const wchar_t kDefaultSite[] = L"127.0.0.90";

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

bool SetText(const wchar_t* key, const wchar_t* name, const std::wstring& value)
{
    return value.empty() || qxtest::SetRegString(HKEY_LOCAL_MACHINE, key, name, value, KEY_WOW64_32KEY);
}

// Scrambled as the agent does, each with a start index and filler count of its own.
bool SetScrambled(const wchar_t* key, const wchar_t* name, const std::string& plain, int start, int fillers)
{
    return plain.empty() || SetText(key, name, Wide(ScrambleForTest(plain, start, fillers, 0x64)));
}

bool WriteStore(const wchar_t* generalKey, const AgentSettings& s)
{
    bool ok = qxtest::CreateRegKey(HKEY_LOCAL_MACHINE, generalKey, KEY_WOW64_32KEY);
    ok = SetText(generalKey, L"SURL", s.siteUrl) && ok;
    ok = SetText(generalKey, L"WID", s.siteId) && ok;
    ok = SetScrambled(generalKey, L"WPW", s.sitePassword, 17, 2) && ok;
    ok = SetText(generalKey, L"HNA", s.hostName) && ok;
    ok = SetText(generalKey, L"HID", s.hostNumber) && ok;
    ok = SetScrambled(generalKey, L"HPW", s.hostPassword, 240, 3) && ok;
    ok = SetScrambled(generalKey, L"RTN", s.token, 99, 0) && ok;
    ok = SetText(generalKey, L"ISSMT", s.smt) && ok;
    ok = SetText(generalKey, L"SupportSSL", s.supportSsl) && ok;
    ok = SetText(generalKey, L"Version", L"3.0.2") && ok;
    return ok;
}

bool InstallAgentSettings()
{
    return WriteAgentSettings(RegisteredHost(kDefaultSite));
}

void InventoryAgentSettings(std::vector<Trace>* traces)
{
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kRaGeneralKey, KEY_WOW64_32KEY);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kRaApplicationsKey, KEY_WOW64_32KEY);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kRaTestKey, KEY_WOW64_32KEY);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kRaCanaryGeneralKey, KEY_WOW64_32KEY, true);
}

} // namespace

AgentSettings RegisteredHost(const std::wstring& address)
{
    AgentSettings s;
    s.siteUrl = L"http://" + address + L"/zenqo";
    s.siteId = L"Acme Corp. #7 (HQ)";
    s.sitePassword = "site-Pw 2";
    s.hostName = L"Front desk & lobby/2";
    s.hostNumber = L"3000000123";
    s.hostPassword = "h0st!pw";
    s.token = "tk8F3a91c0";
    s.smt = L"0";
    return s;
}

bool WriteAgentSettings(const AgentSettings& settings)
{
    qxtest::DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kRaStoreKey, KEY_WOW64_32KEY);
    bool ok = WriteStore(kRaGeneralKey, settings);
    ok = qxtest::SetRegString(HKEY_LOCAL_MACHINE, kRaApplicationsKey, L"Viewer", L"1", KEY_WOW64_32KEY) && ok;
    ok = qxtest::CreateRegKey(HKEY_LOCAL_MACHINE, kRaTestKey, KEY_WOW64_32KEY) && ok;
    ok = WriteStore(kRaCanaryGeneralKey, settings) && ok;
    return ok;
}

std::vector<std::pair<std::string, std::string>> QueryParts(const std::string& target)
{
    std::vector<std::pair<std::string, std::string>> parts;
    size_t start = target.find('?');
    while (start != std::string::npos) {
        size_t end = target.find('&', start + 1);
        std::string part = target.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        size_t equals = part.find('=');
        parts.push_back(std::make_pair(part.substr(0, equals),
                                       equals == std::string::npos ? std::string() : part.substr(equals + 1)));
        start = end;
    }
    return parts;
}

extern const RigPart kAgentSettingsPart = {kPart, InstallAgentSettings, InventoryAgentSettings};

} // namespace rig
