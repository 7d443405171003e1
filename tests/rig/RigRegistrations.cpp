// Rig part "registrations": every registration of the suite's registration
// tables where its 32-bit installers put it. HKLM keys go through the 32-bit
// view (the redirected part of a 64-bit registry), the table's paths also
// under HKCU, class keys through HKCR; then the vendor roots, the shared-DLL
// counts, the plug-in's ModuleUsage entry, Internet Explorer elevation
// policies with their owners, compatibility records, the agent's Run values
// and the PowerPoint add-ins. Beside them stand other software's entries,
// which must survive every removal (canaries), and an "OutlookAddin" key that
// the clean-up keeps. The plug-in DLL lies in the browser's download cache.
// One key below the per-user vendor key is a registry link to a machine key
// of another owner: the link goes, what it names stays.
#include "RigRegistrations.h"
#include "RigParts.h"
#include "TestSupport.h"
#include "suitedata/RegistrationTables.h"
#include <shlobj.h>

namespace rig {

namespace {

using namespace qxtest;

const wchar_t kPart[] = L"registrations";
// Goes with HKLM entries only. HKCU and HKCR entries pass 0 and so take the view of the running
// process.
const REGSAM k32 = KEY_WOW64_32KEY;

// Lay compares a trace's key with this constant exactly, case included, to choose the data it
// writes, so Build has to pass the constant itself. The same holds for kRun and kPersisted.
const wchar_t kSharedDlls[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
const wchar_t kModuleUsage[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ModuleUsage";
const wchar_t kRun[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kPolicies[] = L"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
const wchar_t kPersisted[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";

// The meeting client's and the agent's policies, one per user, another vendor's.
const wchar_t kMeetingPolicy[] = L"{6C1B3A52-93E4-4F0D-A8C7-2F5E1D9B7A30}";
const wchar_t kAgentPolicy[] = L"{B4E2D7F1-0A6C-4B3E-9D58-71C2A6F0E943}";
const wchar_t kUserPolicy[] = L"{0F9A6E2C-5B7D-48A1-B3C6-E2D41F8A9C57}";
const wchar_t kOtherPolicy[] = L"{D2A8C4E6-7F13-4B59-8E0A-3C6B9D1F5E72}";
const wchar_t kOtherClass[] = L"{8E5C1A3F-2D74-4B96-A0E8-5F3C7B9D1A26}";

// A key below the suite's per-user vendor key that a program of the user made
// a registry link to another owner's machine key (64-bit view), the canary.
const wchar_t kLinkedSettings[] = L"SOFTWARE\\ZENQO\\Config\\QxLinkedSettings";
const wchar_t kLinkCanary[] = L"SOFTWARE\\QxLinkCanary";
const wchar_t kLinkCanaryTarget[] = L"\\Registry\\Machine\\SOFTWARE\\QxLinkCanary";

struct Laid {
    HKEY root;
    std::wstring key;
    std::wstring value;
    REGSAM view;
    RegistrationGroup group;
};

// Table rows that name an HKCR key of the file-type tail: under HKLM they are
// the same key, so they are traced once, with the tail.
bool IsTailClassKey(const std::wstring& machinePath)
{
    // Registry key names ignore case, hence the upper-casing on both sides. Tail rows under
    // another root than HKCR never match.
    for (int i = 0; i < g_fileTypeTailCount; ++i) {
        if (g_fileTypeTail[i].root == HKEY_CLASSES_ROOT
            && ToUpperAscii(machinePath) == ToUpperAscii(std::wstring(L"SOFTWARE\\Classes\\") + g_fileTypeTail[i].path))
            return true;
    }
    return false;
}

// Also builds canary paths such as Ostrander\setup.exe, so a result need not belong to the suite.
std::wstring SuiteFile(const wchar_t* relative)
{
    return ProgramFilesX86() + L"\\" + relative;
}

bool IsBelowSuiteRoot(const std::wstring& key)
{
    const wchar_t* const roots[] = {L"SOFTWARE\\ZENQO", L"SOFTWARE\\NORVALINK", L"SOFTWARE\\Zenqo_",
                                    L"SOFTWARE\\Zenqo Communication"};
    // A prefix match without regard to case: "Software\Zenqo\Halvex" becomes
    // "SOFTWARE\ZENQO\HALVEX" and matches the first root. The root key itself counts too, and a
    // key shorter than a root simply does not match.
    std::wstring upper = ToUpperAscii(key);
    for (const wchar_t* root : roots) {
        if (upper.compare(0, wcslen(root), ToUpperAscii(root)) == 0)
            return true;
    }
    return false;
}

// The keys that hold the suite's entries: the key of a value, the parent of a
// key, unless it is the suite's own.
void AddHostKeys(std::vector<RegistrationTrace>* traces)
{
    // Hosts are collected apart because the loops below walk *traces by reference; appending to it
    // in the middle could reallocate it and leave them dangling.
    std::vector<RegistrationTrace> hosts;
    for (const RegistrationTrace& trace : *traces) {
        if (trace.group == RegGroupCanary)
            continue;
        std::wstring host = trace.key;
        // A value's host is the key it lies in: "Raagtx" gives ...\CurrentVersion\Run. A key's
        // host is its parent: ...\AddIns\OstranderSlides would give ...\AddIns.
        if (trace.value.empty()) {
            size_t slash = host.rfind(L'\\');
            // A key directly under its root has no parent path to trace.
            if (slash == std::wstring::npos)
                continue;
            host = host.substr(0, slash);
        }
        bool known = IsBelowSuiteRoot(host);
        // Only key traces count here. A value trace has the same key as its own host, so without
        // the other.value.empty() test each value would mark its host as known and the host would
        // never be added.
        for (const RegistrationTrace& other : *traces)
            known = known || (other.root == trace.root && other.value.empty() && ToUpperAscii(other.key) == ToUpperAscii(host));
        // Several entries can share a host: the suite's two SharedDlls values yield one host
        // trace, not two.
        for (const RegistrationTrace& other : hosts)
            known = known || (other.root == trace.root && other.view == trace.view && ToUpperAscii(other.key) == ToUpperAscii(host));
        if (!known) {
            RegistrationTrace entry = {trace.root, host, L"", trace.view, RegGroupHostKey};
            hosts.push_back(entry);
        }
    }
    traces->insert(traces->end(), hosts.begin(), hosts.end());
}

std::vector<RegistrationTrace> Build()
{
    std::vector<RegistrationTrace> t;
    auto key = [&t](HKEY root, const std::wstring& path, REGSAM view, RegistrationGroup group) {
        RegistrationTrace trace = {root, path, L"", view, group};
        t.push_back(trace);
    };
    auto value = [&t](HKEY root, const std::wstring& path, const std::wstring& name, REGSAM view,
                      RegistrationGroup group) {
        RegistrationTrace trace = {root, path, name, view, group};
        t.push_back(trace);
    };

    for (int i = 0; i < g_registrationTableCount; ++i) {
        std::wstring path = g_registrationTable[i].path;
        if (!IsTailClassKey(path))
            key(HKEY_LOCAL_MACHINE, path, k32, RegGroupTable);
        key(HKEY_CURRENT_USER, path, 0, RegGroupTable);
    }
    key(HKEY_CLASSES_ROOT, std::wstring(L"Applications\\") + g_documentEditorFile, 0, RegGroupTable);
    for (int i = 0; i < g_productLineKeyCount; ++i) {
        key(HKEY_LOCAL_MACHINE, g_productLineKeys[i], k32, RegGroupProductLines);
        key(HKEY_CURRENT_USER, g_productLineKeys[i], 0, RegGroupProductLines);
    }
    for (int i = 0; i < g_companyKeyCount; ++i)
        key(HKEY_LOCAL_MACHINE, g_companyKeys[i], k32, RegGroupCompanies);

    // Vendor roots.
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZENQO\\Settings", k32, RegGroupMachineVendor);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZENQO\\Config\\RA", k32, RegGroupAgentConfig);
    key(HKEY_CURRENT_USER, L"SOFTWARE\\ZENQO\\Settings", 0, RegGroupUserVendor);
    key(HKEY_CURRENT_USER, L"SOFTWARE\\ZENQO\\Addins\\Excel", 0, RegGroupUserVendor);
    key(HKEY_CURRENT_USER, L"SOFTWARE\\ZENQO\\Addins\\OutlookAddin", 0, RegGroupOutlookAddin);
    key(HKEY_CURRENT_USER, L"Software\\Zenqo\\Config\\BUBBLE", 0, RegGroupMeetingUserKeys);
    key(HKEY_CURRENT_USER, L"Software\\Zenqo\\Config\\TempSettings", 0, RegGroupMeetingUserKeys);
    key(HKEY_CURRENT_USER, L"Software\\Zenqo\\Framework\\RecentlyCall", 0, RegGroupMeetingUserKeys);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NORVALINK\\Settings", k32, RegGroupMachineFormerVendor);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NORVALINK\\QXUserInfo", k32, RegGroupMeetingHistory);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NORVALINK\\ActiveMeetings\\Docview", k32, RegGroupMeetingHistory);
    key(HKEY_CURRENT_USER, L"SOFTWARE\\NORVALINK\\Settings", 0, RegGroupUserFormerVendor);
    // Keys named as the install records' version folders below keys that are
    // no records: the record filter of the agent's or the meeting side's
    // records must not keep them.
    const wchar_t* const kVersionNames[] = {L"\\RA", L"\\319"};
    for (const wchar_t* name : kVersionNames) {
        key(HKEY_CURRENT_USER, std::wstring(L"SOFTWARE\\NORVALINK") + name, 0, RegGroupUserFormerVendor);
        key(HKEY_CURRENT_USER, std::wstring(L"Software\\Zenqo\\Config\\BUBBLE") + name, 0, RegGroupMeetingUserKeys);
        key(HKEY_CLASSES_ROOT, std::wstring(g_fileTypeTail[0].path) + name, 0, RegGroupFileTypeTail);
    }

    // Elevation policies and their owners below "SOFTWARE\Zenqo".
    value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\Halvex", L"ElvPolicyKey", k32, RegGroupMachineVendor);
    value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\Roamlink319", L"ElvPolicyKey", k32, RegGroupMachineVendor);
    value(HKEY_CURRENT_USER, L"SOFTWARE\\Zenqo\\Halvex", L"ElvPolicyKey", 0, RegGroupUserVendor);
    key(HKEY_LOCAL_MACHINE, std::wstring(kPolicies) + L"\\" + kMeetingPolicy, k32, RegGroupElevationPolicies);
    key(HKEY_LOCAL_MACHINE, std::wstring(kPolicies) + L"\\" + kAgentPolicy, k32, RegGroupElevationPolicies);
    key(HKEY_CURRENT_USER, std::wstring(kPolicies) + L"\\" + kUserPolicy, 0, RegGroupElevationPolicies);
    key(HKEY_LOCAL_MACHINE, std::wstring(kPolicies) + L"\\" + kOtherPolicy, k32, RegGroupCanary);

    // Compatibility records of the setup program, as full paths.
    value(HKEY_CURRENT_USER, kPersisted, SuiteFile(L"Zenqo\\Setup\\qxinst.exe"), 0, RegGroupCompatibility);
    value(HKEY_CURRENT_USER, kPersisted, SuiteFile(L"Zenqo\\319\\qxinst.exe"), 0, RegGroupCompatibility);
    value(HKEY_CURRENT_USER, kPersisted, L"C:\\Tools\\QXINST.EXE", 0, RegGroupCanary);
    value(HKEY_CURRENT_USER, kPersisted, SuiteFile(L"Ostrander\\setup.exe"), 0, RegGroupCanary);

    // Shared-DLL counts and the plug-in's module usage.
    value(HKEY_LOCAL_MACHINE, kSharedDlls, SuiteFile(L"Zenqo\\Halvex\\qxmeetctl.dll"), k32, RegGroupSharedDlls);
    value(HKEY_LOCAL_MACHINE, kSharedDlls, PluginDllPath(), k32, RegGroupSharedDlls);
    value(HKEY_LOCAL_MACHINE, kSharedDlls, SuiteFile(L"Zenqo\\Connect\\qxconnect.dll"), k32, RegGroupCanary);
    value(HKEY_LOCAL_MACHINE, kSharedDlls, SuiteFile(L"Ostrander\\ostshared.dll"), k32, RegGroupCanary);
    std::wstring usage = PluginDllPath();
    for (size_t i = 0; i < usage.size(); ++i)
        usage[i] = usage[i] == L'\\' ? L'/' : usage[i];
    key(HKEY_LOCAL_MACHINE, std::wstring(kModuleUsage) + L"\\" + usage, k32, RegGroupPlugin);
    key(HKEY_LOCAL_MACHINE, std::wstring(kModuleUsage) + L"\\C:/windows/system32/ostrander.ocx", k32, RegGroupCanary);

    // The plug-in's and the document format's COM servers, seen through HKCR
    // (in a 32-bit process the 32-bit view's classes); the HKLM forms name the same keys.
    for (int i = 0; i < g_pluginBlockCount; ++i) {
        if (g_pluginBlock[i].root == HKEY_CLASSES_ROOT)
            key(HKEY_CLASSES_ROOT, g_pluginBlock[i].path, 0, RegGroupPlugin);
    }
    for (int i = 0; i < g_comServerBlockCount; ++i) {
        if (g_comServerBlock[i].root == HKEY_CLASSES_ROOT)
            key(HKEY_CLASSES_ROOT, g_comServerBlock[i].path, 0, RegGroupComServers);
    }
    for (int i = 0; i < g_fileTypeTailCount; ++i) {
        // The driver's service belongs to the install records' part.
        if (std::wstring(g_fileTypeTail[i].path).find(L"\\Services\\") == std::wstring::npos)
            key(g_fileTypeTail[i].root, g_fileTypeTail[i].path, 0, RegGroupFileTypeTail);
    }

    value(HKEY_LOCAL_MACHINE, kRun, L"Raagtx", k32, RegGroupRunValue);
    value(HKEY_CURRENT_USER, kRun, L"Raagtx", 0, RegGroupRunValue);
    value(HKEY_LOCAL_MACHINE, kRun, L"OstranderTray", k32, RegGroupCanary);

    for (int n = 0; n < g_powerPointAddinNameCount; ++n) {
        for (int v = 0; v < g_powerPointAddinVersionCount; ++v)
            key(HKEY_CURRENT_USER, std::wstring(L"Software\\Microsoft\\Office\\") + g_powerPointAddinVersions[v]
                                       + L"\\PowerPoint\\AddIns\\" + g_powerPointAddinNames[n],
                0, RegGroupPowerPointAddins);
    }
    key(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\12.0\\PowerPoint\\AddIns\\OstranderSlides", 0,
        RegGroupCanary);

    // Other software beside the suite's keys.
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrander Tools", k32, RegGroupCanary);
    key(HKEY_CURRENT_USER, L"SOFTWARE\\Ostrander Tools", 0, RegGroupCanary);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZenqoFans", k32, RegGroupCanary);
    key(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + kOtherClass, 0, RegGroupCanary);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Ostrander.Document", k32, RegGroupCanary);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\Excel\\Addins\\Ostrander.Addin", k32, RegGroupCanary);
    key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OstranderTools", k32,
        RegGroupCanary);
    AddHostKeys(&t);
    return t;
}

// The value each traced value holds; keys get a value of their own, CLSIDs an
// InprocServer32 subkey, so that every deletion has a tree to walk.
bool Lay(const RegistrationTrace& trace)
{
    if (trace.group == RegGroupHostKey)
        return CreateRegKey(trace.root, trace.key, trace.view);
    if (!trace.value.empty()) {
        if (trace.key == kSharedDlls)
            return SetRegDword(trace.root, trace.key, trace.value, 1, trace.view);
        std::wstring data = L"installed";
        if (trace.value == L"ElvPolicyKey")
            data = trace.key.find(L"319") != std::wstring::npos ? kAgentPolicy
                   : trace.root == HKEY_CURRENT_USER            ? kUserPolicy
                                                                : kMeetingPolicy;
        else if (trace.key == kPersisted)
            data = L"ELEVATIONCREATEPROCESS";
        else if (trace.key == kRun)
            data = SuiteFile(L"Zenqo\\319\\raagtx.exe");
        return SetRegString(trace.root, trace.key, trace.value, data, trace.view);
    }
    bool ok = SetRegString(trace.root, trace.key, L"InstalledBy", L"rig", trace.view);
    // The plug-in's class names its DLL, as the DLL's own registration writes it.
    std::wstring server = trace.group == RegGroupPlugin ? PluginDllPath() : L"C:\\qxtest\\component.dll";
    if (trace.key.find(L"CLSID\\") != std::wstring::npos)
        ok = SetRegString(trace.root, trace.key + L"\\InprocServer32", L"", server, trace.view) && ok;
    return ok;
}

bool InstallRegistrations()
{
    bool ok = true;
    std::vector<RegistrationTrace> traces = Build();
    for (const RegistrationTrace& trace : traces)
        ok = Lay(trace) && ok;
    // The machine-wide forms of the blocks' class keys, as their installers write them too.
    for (int i = 0; i < g_pluginBlockCount; ++i)
        ok = SetRegString(g_pluginBlock[i].root, g_pluginBlock[i].path, L"InstalledBy", L"rig",
                          g_pluginBlock[i].root == HKEY_LOCAL_MACHINE ? k32 : 0) && ok;
    for (int i = 0; i < g_comServerBlockCount; ++i)
        ok = SetRegString(g_comServerBlock[i].root, g_comServerBlock[i].path, L"InstalledBy", L"rig",
                          g_comServerBlock[i].root == HKEY_LOCAL_MACHINE ? k32 : 0) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kLinkCanary, L"Owner", L"another vendor", KEY_WOW64_64KEY) && ok;
    ok = CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kLinkCanary) + L"\\Data", KEY_WOW64_64KEY) && ok;
    ok = MakeRegLink(HKEY_CURRENT_USER, kLinkedSettings, kLinkCanaryTarget) && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingdll.dll", PluginDllPath()) && ok;
    ok = WriteTextFile(DownloadCacheFolder() + L"\\ieqxgpc.inf", "[plug-in]\r\n") && ok;
    return ok;
}

void InventoryRegistrations(std::vector<Trace>* traces)
{
    std::vector<RegistrationTrace> laid = Build();
    for (const RegistrationTrace& trace : laid) {
        Trace entry = {kPart, trace.Describe(), trace.Present(),
                       trace.group == RegGroupCanary || trace.group == RegGroupHostKey
                           || trace.group == RegGroupOutlookAddin};
        traces->push_back(entry);
    }
    AddFileTrace(traces, kPart, PluginDllPath());
    Trace link = {kPart, std::wstring(L"HKCU\\") + kLinkedSettings, RegLinkExists(HKEY_CURRENT_USER, kLinkedSettings),
                  false};
    traces->push_back(link);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kLinkCanary, KEY_WOW64_64KEY, true);
}

} // namespace

bool RegistrationTrace::Present() const
{
    // For a key trace only the key counts: one that lost its values but still stands is present.
    return value.empty() ? RegKeyExists(root, key, view) : RegValueExists(root, key, value, view);
}

std::wstring RegistrationTrace::Describe() const
{
    // Any root other than HKLM and HKCU is printed as HKCR. The agent's machine-wide Run value
    // reads "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run [Raagtx] (32-bit view)".
    std::wstring hive = root == HKEY_LOCAL_MACHINE ? L"HKLM" : root == HKEY_CURRENT_USER ? L"HKCU" : L"HKCR";
    std::wstring text = hive + L"\\" + key;
    if (!value.empty())
        text += L" [" + value + L"]";
    if (view == KEY_WOW64_32KEY)
        text += L" (32-bit view)";
    return text;
}

// The list includes canaries and host keys, so callers must look at the group before they expect
// an entry to be gone.
std::vector<RegistrationTrace> RegistrationTraces()
{
    return Build();
}

std::wstring DownloadCacheFolder()
{
    // The initial text serves as the path if the call below fails without writing to the buffer.
    wchar_t windows[MAX_PATH] = L"C:\\windows";
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\Downloaded Program Files";
}

// The SharedDlls value name, the ModuleUsage key, the copy, the inventory and the removal all take
// the path from here, which keeps them in agreement.
std::wstring PluginDllPath()
{
    return DownloadCacheFolder() + L"\\ieqxgpc.dll";
}

void RemoveRegistrationTraces()
{
    // The link first, as itself: a deletion through it would take the canary.
    DeleteRegLink(HKEY_CURRENT_USER, kLinkedSettings);
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kLinkCanary, KEY_WOW64_64KEY);
    std::vector<RegistrationTrace> laid = Build();
    for (const RegistrationTrace& trace : laid) {
        if (trace.group == RegGroupHostKey)
            continue;
        if (trace.value.empty())
            DeleteRegTreeIn(trace.root, trace.key, trace.view);
        else
            DeleteRegValue(trace.root, trace.key, trace.value, trace.view);
    }
    const wchar_t* const roots[] = {L"SOFTWARE\\ZENQO", L"SOFTWARE\\NORVALINK"};
    for (const wchar_t* root : roots) {
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, root, k32);
        DeleteRegTreeIn(HKEY_CURRENT_USER, root, 0);
    }
    for (int i = 0; i < g_pluginBlockCount; ++i)
        DeleteRegTreeIn(g_pluginBlock[i].root, g_pluginBlock[i].path, g_pluginBlock[i].root == HKEY_LOCAL_MACHINE ? k32 : 0);
    for (int i = 0; i < g_comServerBlockCount; ++i)
        DeleteRegTreeIn(g_comServerBlock[i].root, g_comServerBlock[i].path,
                        g_comServerBlock[i].root == HKEY_LOCAL_MACHINE ? k32 : 0);
    DeleteFileW(PluginDllPath().c_str());
    DeleteFileW((DownloadCacheFolder() + L"\\ieqxgpc.inf").c_str());
}

extern const RigPart kRegistrationsPart = {kPart, InstallRegistrations, InventoryRegistrations};

} // namespace rig
