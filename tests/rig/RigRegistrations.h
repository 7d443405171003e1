#pragma once
// Rig part "registrations": the suite's registry registrations, written where
// its 32-bit installers put them, with other software's entries beside them.
// Each trace belongs to a group; tests say which groups a removal step keeps.
#include <windows.h>
#include <string>
#include <vector>

namespace rig {

enum RegistrationGroup {
    RegGroupTable,              // the registration table's keys, the editor's Applications key
    RegGroupProductLines,       // "SOFTWARE\Zenqo_*" under HKLM and HKCU
    RegGroupSharedDlls,         // the suite's SharedDlls counts, the plug-in's among them
    RegGroupRunValue,           // the agent's "Raagtx" Run values
    RegGroupCompanies,          // "SOFTWARE\" + the former company names
    RegGroupMachineVendor,      // below HKLM "SOFTWARE\ZENQO", the policy owners among them
    RegGroupAgentConfig,        // HKLM "SOFTWARE\ZENQO\Config\RA"
    RegGroupUserVendor,         // below HKCU "SOFTWARE\ZENQO", siblings of "OutlookAddin"
    RegGroupMeetingUserKeys,    // the meeting client's per-user state keys
    RegGroupMachineFormerVendor,// below HKLM "SOFTWARE\NORVALINK", the install records aside
    RegGroupUserFormerVendor,   // below HKCU "SOFTWARE\NORVALINK"
    RegGroupMeetingHistory,     // the meeting history keys below HKLM "SOFTWARE\NORVALINK"
    RegGroupElevationPolicies,  // the policies the owners name, in HKLM and HKCU
    RegGroupCompatibility,      // the setup program's compatibility records, both selectors
    RegGroupPowerPointAddins,   // the ten PowerPoint add-in keys
    RegGroupFileTypeTail,       // the file-type tail's class keys and the legacy driver key
    RegGroupComServers,         // the document format's two COM servers
    RegGroupPlugin,             // the plug-in's class and interface keys and ModuleUsage entry
    RegGroupOutlookAddin,       // HKCU "SOFTWARE\ZENQO\...\OutlookAddin": always kept
    RegGroupCanary,             // other software's: always kept
    RegGroupHostKey,            // the key that holds a suite entry (Office's "Addins", "SharedDlls"):
                                // another program's or the system's, always kept
};

struct RegistrationTrace {
    HKEY root;
    std::wstring key;
    std::wstring value;         // "" for the key itself
    REGSAM view;                // KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0
    RegistrationGroup group;

    bool Present() const;
    std::wstring Describe() const;
};

std::vector<RegistrationTrace> RegistrationTraces();

// The browser's download cache and the plug-in DLL the part lays there (a
// recording stand-in) with its information file.
std::wstring DownloadCacheFolder();
std::wstring PluginDllPath();

// Removes whatever the part laid, for tests that share a prefix.
void RemoveRegistrationTraces();

} // namespace rig
