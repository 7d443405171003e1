#include "registry/SuiteRegistrations.h"
#include "filesystem/Locations.h"
#include "filesystem/PathGuards.h"
#include "registry/RegTree.h"
#include "registry/RegView.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "suitedata/RegistrationTables.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <wchar.h>

namespace {

const int kRegPathChars = 1024;
const int kSharedDllNameChars = 256;
const int kModuleUsageNameChars = 256;
const int kWalkNameChars = 260;
const int kServerPathChars = MAX_PATH;
const int kSharedDllScanReads = 1000;

const wchar_t kSharedDllsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
const wchar_t kPluginSharedDllsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const wchar_t kModuleUsageKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ModuleUsage";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kAgentRunValue[] = L"Raagtx";
const wchar_t kPolicyOwnersKey[] = L"SOFTWARE\\Zenqo";
const wchar_t kPolicyValue[] = L"ElvPolicyKey";
const wchar_t kElevationPoliciesKey[] = L"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
const wchar_t kCompatibilityRecordsKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
const wchar_t kSetupProgram[] = L"\\qxinst.exe";
const wchar_t kLegacyDriverKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QXNT40K";
const wchar_t kAgentConfigKey[] = L"SOFTWARE\\ZENQO\\Config\\RA";
const wchar_t kDocumentEditorPrefix[] = L"Applications\\";

// Below HKLM "Software", deepest first: the plain deletion takes leaves only.
const wchar_t* const kMeetingHistoryKeys[] = {
    L"NORVALINK\\ActiveMeetings\\Docview",
    L"NORVALINK\\QXUserInfo",
    L"NORVALINK\\ActiveMeetings",
};

// The meeting client's per-user state below HKEY_CURRENT_USER.
const wchar_t* const kMeetingUserKeys[] = {
    L"Software\\Zenqo\\Config\\BUBBLE",
    L"Software\\Zenqo\\Config\\TempSettings",
    L"Software\\Zenqo\\Framework\\RecentlyCall",
};

BOOL ChosenBySelector(const wchar_t* name, BOOL selector)
{
    BOOL agentEntry = wcsstr(name, kAgentRecordName) != NULL;
    return selector ? !agentEntry : agentEntry;
}

// Spares nothing by level or by keep rule, but the dialog's recordFilterMode still applies, so the
// caller must have set it for the key at hand.
void DeleteKey(CUnInstallDlg* dlg, HKEY root, const wchar_t* path)
{
    dlg->DeleteRegTree(root, path, 0, NoKeep);
}

void DeleteUnderMachineAndUser(CUnInstallDlg* dlg, const wchar_t* path)
{
    DeleteKey(dlg, HKEY_LOCAL_MACHINE, path);
    DeleteKey(dlg, HKEY_CURRENT_USER, path);
}

void DeleteRootedKeys(CUnInstallDlg* dlg, const RootedKey* keys, int count)
{
    for (int i = 0; i < count; ++i)
        DeleteKey(dlg, keys[i].root, keys[i].path);
}

void DeletePowerPointAddins(CUnInstallDlg* dlg)
{
    for (int n = 0; n < g_powerPointAddinNameCount; ++n) {
        for (int v = 0; v < g_powerPointAddinVersionCount; ++v) {
            wchar_t path[kRegPathChars];
            BOOL fits = BoundedCopy(path, kRegPathChars, L"Software\\Microsoft\\Office\\")
                        && BoundedAppend(path, kRegPathChars, g_powerPointAddinVersions[v])
                        && BoundedAppend(path, kRegPathChars, L"\\PowerPoint\\AddIns\\")
                        && BoundedAppend(path, kRegPathChars, g_powerPointAddinNames[n]);
            // A path that does not fit is skipped whole, because a shortened one could name a key
            // further up, and its entire tree would be deleted.
            if (fits)
                DeleteKey(dlg, HKEY_CURRENT_USER, path);
        }
    }
}

// Declared ahead for RemoveSharedTail; the definition stands below, after the visitor it hands to
// its walk.
void LogPluginRegistrationKept();

// The install records' tree under a record filter. The filter scopes the
// records' version folders ("319", "RA") and nothing else: it is in force for
// this deletion only, and every other deletion of a step runs without it.
void DeleteInstallRecords(CUnInstallDlg* dlg, int keepDepth, RegKeepRule keepRule, RecordFilter filter)
{
    CRecordFilterScope scope(dlg->recordFilterMode, filter);
    dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, g_installRecordsKey, keepDepth, keepRule);
}

// Whether a class key of the plug-in names a server file that is there, or
// one that cannot be judged (a text that is not a full path, or that does not
// fit). A class key whose server file is gone is the suite's orphan.
BOOL IsPluginServerPresent()
{
    for (int i = 0; i < g_pluginBlockCount; ++i) {
        if (!wcsstr(g_pluginBlock[i].path, L"CLSID\\"))
            continue;
        wchar_t serverKey[kRegPathChars];
        if (!JoinPath(serverKey, kRegPathChars, g_pluginBlock[i].path, L"InprocServer32"))
            return TRUE;
        CRegKey server;
        if (RegOpenKey32View(KEY_QUERY_VALUE, g_pluginBlock[i].root, serverKey, server.Receive()) != ERROR_SUCCESS)
            continue;
        wchar_t named[kServerPathChars];
        LONG status = ERROR_SUCCESS;
        RegTextResult read = ReadRegText(server.Get(), L"", named, kServerPathChars, RegStringTypes, TooLongIsMissing,
                                         &status);
        if (status == ERROR_FILE_NOT_FOUND)
            continue;
        wchar_t file[kServerPathChars];
        DWORD expanded = read == RegTextFitted ? ExpandEnvironmentStringsW(named, file, kServerPathChars) : 0;
        if (expanded == 0 || expanded > static_cast<DWORD>(kServerPathChars) || !IsFullPathLocation(file))
            return TRUE;
        if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES)
            return TRUE;
    }
    return FALSE;
}

// The plug-in's registration goes with its DLL: when this run deleted it, or
// when no class key names a server file that is there (the DLL went in an
// earlier run, or at the restart that a locked one waited for). A plug-in
// that was locked was registered again for the browser that holds it.
void RemovePluginRegistration(CUnInstallDlg* dlg)
{
    if (dlg->pluginDllRemoved || !IsPluginServerPresent()) {
        DeleteRootedKeys(dlg, g_pluginBlock, g_pluginBlockCount);
        RemovePluginSharedEntries();
    } else {
        LogPluginRegistrationKept();
    }
}

// The deletions that end the full and the Outlook-keeping clean-up alike.
void RemoveSharedTail(CUnInstallDlg* dlg)
{
    DeletePowerPointAddins(dlg);
    DeleteRootedKeys(dlg, g_fileTypeTail, g_fileTypeTailCount);
    RemovePluginRegistration(dlg);
    DeleteRootedKeys(dlg, g_comServerBlock, g_comServerBlockCount);
    DeleteKey(dlg, HKEY_LOCAL_MACHINE, kLegacyDriverKey);
    // Succeeds only when nothing is left below it.
    if (DeleteRegKeyInView(RegView32, HKEY_LOCAL_MACHINE, g_formerVendorKey) == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, RegView32, g_formerVendorKey);
}

// Elevation policies, compatibility records and meeting history of both sides.
void RemoveSharedRecords(CUnInstallDlg* dlg)
{
    RemoveElevationPolicies(dlg, HKEY_LOCAL_MACHINE, TRUE);
    RemoveElevationPolicies(dlg, HKEY_CURRENT_USER, TRUE);
    RemoveElevationPolicies(dlg, HKEY_LOCAL_MACHINE, FALSE);
    RemoveElevationPolicies(dlg, HKEY_CURRENT_USER, FALSE);
    RemoveCompatibilityRecords(TRUE);
    RemoveCompatibilityRecords(FALSE);
    DeleteMeetingHistoryKeys();
}

// ---- walks -------------------------------------------------------------------

struct PolicyWalk {
    CUnInstallDlg* dlg;
    HKEY root;
    RegView view;               // the view the owners' key was opened in
    BOOL selector;
};

BOOL DeletePolicyOfOwner(HKEY owners, const wchar_t* name, void* context)
{
    const PolicyWalk* walk = static_cast<const PolicyWalk*>(context);
    if (!ChosenBySelector(name, walk->selector))
        return FALSE;
    CRegKey owner;
    if (OpenRegKeyInView(walk->view, KEY_QUERY_VALUE, owners, name, owner.Receive()) != ERROR_SUCCESS)
        return FALSE;
    // Only a GUID names a policy: an empty or other value would name the
    // policies' key itself or a path below another program's policy.
    wchar_t policy[kWalkNameChars];
    if (ReadRegText(owner.Get(), kPolicyValue, policy, kWalkNameChars, RegStringTypes, TooLongIsMissing) != RegTextFitted
        || !IsBraceGuid(policy))
        return FALSE;
    // The record filter scopes the install records' version folders; a policy
    // is none, and under the agent's filter it could never go.
    CRecordFilterScope filterOff(walk->dlg->recordFilterMode, RecordFilterNone);
    // A 32-bit installer wrote the policy in the 32-bit view; a 64-bit one in
    // the other. The user's policies' key is never a way to the machine's.
    for (int v = 0; v < ArraySize(kBothRegViews); ++v) {
        CRegKey policies;
        if (OpenRegKeyUnlinked(walk->root, kElevationPoliciesKey, kBothRegViews[v], KEY_ALL_ACCESS, policies.Receive())
            == ERROR_SUCCESS)
            walk->dlg->DeleteRegTree(policies.Get(), policy, 0, NoKeep);
    }
    // The owner's key stays: the walk moves on.
    return FALSE;
}

// Deletes a value of a walked key and logs it.
BOOL DeleteWalkedValue(HKEY key, HKEY root, REGSAM view, const wchar_t* path, const wchar_t* name)
{
    // The deletion works on the open key alone; root, view and path only describe that key in the
    // log, so they must agree with the way the caller opened it.
    if (RegDeleteValueW(key, name) != ERROR_SUCCESS)
        return FALSE;
    LogRemovalValue(ActionRemoved, root, view, path, name);
    return TRUE;
}

// The full path of a subkey met in a walk, for the log; "" when it does not fit.
void JoinForLog(wchar_t* text, int capacity, const wchar_t* path, const wchar_t* name)
{
    if (!JoinPath(text, capacity, path, name))
        text[0] = L'\0';
}

BOOL DeleteCompatibilityRecord(HKEY records, const wchar_t* name, void* context)
{
    BOOL selector = *static_cast<const BOOL*>(context);
    if (!wcsstr(name, kSetupProgram) || !ChosenBySelector(name, selector))
        return FALSE;
    // The view is 0 because RemoveCompatibilityRecords opens this key without a view flag.
    return DeleteWalkedValue(records, HKEY_CURRENT_USER, 0, kCompatibilityRecordsKey, name);
}

// Shared by the deletion and by the log of kept entries, so that both mean the same subkeys. The
// search is case-sensitive, unlike the one in IsSuiteSharedDll, which works on an upper-case copy.
BOOL IsPluginModuleUsage(const wchar_t* name)
{
    return wcsstr(name, L"ieqxgpc.dll") != NULL;
}

BOOL DeletePluginModuleUsage(HKEY usage, const wchar_t* name, void*)
{
    // RegDeleteKeyW refuses a key that has subkeys; such an entry stays, and FALSE lets the walk
    // step past it.
    if (!IsPluginModuleUsage(name) || RegDeleteKeyW(usage, name) != ERROR_SUCCESS)
        return FALSE;
    wchar_t path[kRegPathChars];
    JoinForLog(path, kRegPathChars, kModuleUsageKey, name);
    LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path);
    return TRUE;
}

BOOL LogPluginModuleUsageKept(HKEY, const wchar_t* name, void*)
{
    if (IsPluginModuleUsage(name)) {
        wchar_t path[kRegPathChars];
        JoinForLog(path, kRegPathChars, kModuleUsageKey, name);
        LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path, RulePluginDllKept);
    }
    return FALSE;
}

BOOL DeletePluginSharedDll(HKEY sharedDlls, const wchar_t* name, void*)
{
    // Without the extension the test is wider than IsPluginModuleUsage: a value for "ieqxgpc.inf"
    // would match too.
    if (!wcsstr(name, L"ieqxgpc"))
        return FALSE;
    return DeleteWalkedValue(sharedDlls, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kPluginSharedDllsKey, name);
}

// What a locked plug-in keeps, so that the log explains why it is left.
void LogPluginRegistrationKept()
{
    if (!IsRemovalLogOpen())
        return;
    for (int i = 0; i < g_pluginBlockCount; ++i) {
        // Only what is there: the distribution unit went with the table.
        CRegKey key;
        if (RegOpenKey32View(KEY_READ, g_pluginBlock[i].root, g_pluginBlock[i].path, key.Receive()) != ERROR_SUCCESS)
            continue;
        REGSAM view = g_pluginBlock[i].root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0;
        LogRemovalKey(ActionKept, g_pluginBlock[i].root, view, g_pluginBlock[i].path, RulePluginDllKept);
    }
    CRegKey usage;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kModuleUsageKey, usage.Receive()) != ERROR_SUCCESS)
        return;
    RegWalkLimits limits = {kModuleUsageNameChars, TRUE, 0};
    WalkRegSubkeys(usage.Get(), limits, LogPluginModuleUsageKept, NULL);
}

// The plug-in is tested first and so matches in any folder, even in
// "C:\ZENQO\CONNECT\IEQXGPC.DLL". For other files "C:\ZENQO\A.DLL" matches and
// "C:\ZENQO\CONNECT\A.DLL" does not. A name too long for the copy counts as foreign and is left
// alone.
BOOL IsSuiteSharedDll(const wchar_t* name)
{
    wchar_t upper[kSharedDllNameChars];
    if (!BoundedCopy(upper, kSharedDllNameChars, name))
        return FALSE;
    UppercaseAscii(upper);
    if (wcsstr(upper, L"IEQXGPC.DLL"))
        return TRUE;
    return wcsstr(upper, L"\\ZENQO\\") && !wcsstr(upper, L"ZENQO\\CONNECT");
}

BOOL DeleteSuiteSharedDll(HKEY sharedDlls, const wchar_t* name, void*)
{
    if (!IsSuiteSharedDll(name))
        return FALSE;
    // Works by path rather than on the walked handle, so its outcome is not taken as the answer;
    // the walked key itself is asked afterwards.
    DeleteRegValueAllViews(kSharedDllsKey, name);
    // Only a value gone from the walked view lets the next one move up.
    return RegQueryValueExW(sharedDlls, name, NULL, NULL, NULL, NULL) == ERROR_FILE_NOT_FOUND;
}

} // namespace

void RemoveElevationPolicies(CUnInstallDlg* dlg, HKEY root, BOOL selector)
{
    if (!dlg)
        return;
    for (int v = 0; v < ArraySize(kBothRegViews); ++v) {
        CRegKey owners;
        if (OpenRegKeyInView(kBothRegViews[v], KEY_READ, root, kPolicyOwnersKey, owners.Receive()) != ERROR_SUCCESS)
            continue;
        PolicyWalk walk = {dlg, root, kBothRegViews[v], selector};
        RegWalkLimits limits = {kWalkNameChars, TRUE, 0};
        WalkRegSubkeys(owners.Get(), limits, DeletePolicyOfOwner, &walk);
    }
}

void RemoveCompatibilityRecords(BOOL selector)
{
    CRegKey records;
    if (OpenRegKeyUnlinked(HKEY_CURRENT_USER, kCompatibilityRecordsKey, 0, KEY_ALL_ACCESS, records.Receive())
        != ERROR_SUCCESS)
        return;
    RegWalkLimits limits = {kWalkNameChars, TRUE, 0};
    WalkRegValues(records.Get(), limits, DeleteCompatibilityRecord, &selector);
}

void DeleteMeetingHistoryKeys()
{
    CRegKey software;
    if (RegOpenKey32View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, L"Software", software.Receive()) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < ArraySize(kMeetingHistoryKeys); ++i) {
        // A key with subkeys left is refused and stays unlogged: if ActiveMeetings holds another
        // subkey besides Docview, Docview goes and ActiveMeetings remains.
        if (RegDeleteKeyW(software.Get(), kMeetingHistoryKeys[i]) == ERROR_SUCCESS) {
            wchar_t path[kRegPathChars];
            JoinForLog(path, kRegPathChars, L"Software", kMeetingHistoryKeys[i]);
            LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path);
        }
    }
}

void RemovePluginSharedEntries()
{
    CRegKey usage;
    if (RegOpenKey32View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, kModuleUsageKey, usage.Receive()) != ERROR_SUCCESS)
        return;
    RegWalkLimits usageLimits = {kModuleUsageNameChars, TRUE, 0};
    WalkRegSubkeys(usage.Get(), usageLimits, DeletePluginModuleUsage, NULL);
    usage.Close();

    CRegKey sharedDlls;
    if (RegOpenKey32View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, kPluginSharedDllsKey, sharedDlls.Receive())
        != ERROR_SUCCESS)
        return;
    RegWalkLimits valueLimits = {kWalkNameChars, TRUE, 0};
    WalkRegValues(sharedDlls.Get(), valueLimits, DeletePluginSharedDll, NULL);
}

void RemoveSuiteSharedDlls()
{
    // The 64-bit view first.
    const RegView views[] = {RegView64, RegView32};
    for (int v = 0; v < ArraySize(views); ++v) {
        CRegKey sharedDlls;
        if (OpenRegKeyInView(views[v], KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, kSharedDllsKey, sharedDlls.Receive())
            != ERROR_SUCCESS)
            continue;
        RegWalkLimits limits = {kSharedDllNameChars, FALSE, kSharedDllScanReads};
        WalkRegValues(sharedDlls.Get(), limits, DeleteSuiteSharedDll, NULL);
    }
}

void CUnInstallDlg::RemoveSuiteRegistrations()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    RemoveSharedRecords(this);
    DeleteKey(this, HKEY_LOCAL_MACHINE, g_installRecordsKey);
    DeleteUnderMachineAndUser(this, g_formerVendorKey);
    DeleteKey(this, HKEY_LOCAL_MACHINE, g_vendorKey);
    DeleteRegTree(HKEY_CURRENT_USER, g_vendorKey, 0, KeepOutlookAddin);
    for (int i = 0; i < g_companyKeyCount; ++i)
        DeleteKey(this, HKEY_LOCAL_MACHINE, g_companyKeys[i]);
    for (int i = 0; i < g_productLineKeyCount; ++i)
        DeleteUnderMachineAndUser(this, g_productLineKeys[i]);
    for (int i = 0; i < g_registrationTableCount; ++i)
        DeleteUnderMachineAndUser(this, g_registrationTable[i].path);
    wchar_t editor[kRegPathChars];
    if (BoundedCopy(editor, kRegPathChars, kDocumentEditorPrefix)
        && BoundedAppend(editor, kRegPathChars, g_documentEditorFile))
        DeleteKey(this, HKEY_CLASSES_ROOT, editor);
    RemoveSuiteSharedDlls();
    DeleteRegValueAllViews(kRunKey, kAgentRunValue);
    RemoveSharedTail(this);
}

void CUnInstallDlg::RemoveSuiteRegistrationsKeepOutlook()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    RemoveSharedRecords(this);
    // The Outlook component's records keep the top two levels above them.
    if (outlookRecordSeen) {
        DeleteInstallRecords(this, 2, KeepOutlook, RecordFilterNone);
    } else {
        DeleteKey(this, HKEY_LOCAL_MACHINE, g_installRecordsKey);
        DeleteKey(this, HKEY_LOCAL_MACHINE, g_formerVendorKey);
    }
    DeleteKey(this, HKEY_CURRENT_USER, g_formerVendorKey);
    DeleteKey(this, HKEY_LOCAL_MACHINE, g_vendorKey);
    DeleteRegTree(HKEY_CURRENT_USER, g_vendorKey, 0, KeepOutlookAddin);
    for (int i = 0; i < g_companyKeyCount; ++i)
        DeleteKey(this, HKEY_LOCAL_MACHINE, g_companyKeys[i]);
    RemoveSharedTail(this);
}

void CUnInstallDlg::RemoveMeetingRegistrations()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    RemoveElevationPolicies(this, HKEY_LOCAL_MACHINE, TRUE);
    RemoveElevationPolicies(this, HKEY_CURRENT_USER, TRUE);
    RemoveCompatibilityRecords(TRUE);
    DeleteMeetingHistoryKeys();
    // The meeting side's records; the agent's ("319", "RA") stay for the next step.
    DeleteInstallRecords(this, 3, NoKeep, RecordFilterMeeting);
    DeleteKey(this, HKEY_CURRENT_USER, g_formerVendorKey);
    DeletePowerPointAddins(this);
    DeleteRootedKeys(this, g_fileTypeTail, g_fileTypeTailCount);
    // The plug-in is the meeting side's: its registration goes as in the full clean-up.
    RemovePluginRegistration(this);
    for (int i = 0; i < ArraySize(kMeetingUserKeys); ++i)
        DeleteKey(this, HKEY_CURRENT_USER, kMeetingUserKeys[i]);
}

void CUnInstallDlg::RemoveAgentRegistrations()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    RemoveElevationPolicies(this, HKEY_LOCAL_MACHINE, FALSE);
    RemoveElevationPolicies(this, HKEY_CURRENT_USER, FALSE);
    RemoveCompatibilityRecords(FALSE);
    // With the agent side's filter only the records named "319" below the third level go.
    DeleteInstallRecords(this, 3, NoKeep, RecordFilterAgent);
    DeleteKey(this, HKEY_LOCAL_MACHINE, kAgentConfigKey);
}
