#pragma once
// The remote-access agent's settings in its configuration store
// (HKEY_LOCAL_MACHINE "SOFTWARE\Zenqo\Config\RA", 32-bit view), as the agent
// leaves them for a registered host, and a canary store of another vendor
// with the same layout that must survive.
#include <string>
#include <utility>
#include <vector>

namespace rig {

const wchar_t kRaStoreKey[] = L"SOFTWARE\\Zenqo\\Config\\RA";
const wchar_t kRaGeneralKey[] = L"SOFTWARE\\Zenqo\\Config\\RA\\General";
const wchar_t kRaApplicationsKey[] = L"SOFTWARE\\Zenqo\\Config\\RA\\Applications";
const wchar_t kRaTestKey[] = L"SOFTWARE\\Zenqo\\Config\\RA\\test";
const wchar_t kRaCanaryGeneralKey[] = L"SOFTWARE\\Corvant\\Config\\RA\\General";

// Values as stored; passwords and the token in plain text (the rig scrambles
// them). An empty text leaves its value out.
struct AgentSettings {
    std::wstring siteUrl;        // "SURL"
    std::wstring siteId;         // "WID"
    std::string sitePassword;    // "WPW"
    std::wstring hostName;       // "HNA"
    std::wstring hostNumber;     // "HID", decimal text
    std::string hostPassword;    // "HPW"
    std::string token;           // "RTN"
    std::wstring smt;            // "ISSMT"
    std::wstring supportSsl;     // "SupportSSL"
};

// The rig's registered host: site "http://<address>/zenqo", a site id and a
// host name with spaces and punctuation, both passwords, a token and a host
// number above 2147483647; "ISSMT" 0, no "SupportSSL".
AgentSettings RegisteredHost(const std::wstring& address);

// Replaces the store with these settings, the "Applications" and "test"
// subkeys, and the canary store.
bool WriteAgentSettings(const AgentSettings& settings);

// The query of a request's URL or target (after its first "?"), split into
// its name=value parts in order.
std::vector<std::pair<std::string, std::string>> QueryParts(const std::string& target);

} // namespace rig
