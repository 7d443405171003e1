#include "registry/RegTree.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "suitedata/RecordFilter.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/WalkWindow.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"

namespace {

const int kSubkeyNameChars = 256;   // the registry's key-name limit plus the terminator
const int kEmptyNameChars = 260;
const int kLogPathChars = 1024;


BOOL EqualsInvariant(const wchar_t* a, const wchar_t* b)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

BOOL EqualsUserLocale(const wchar_t* a, const wchar_t* b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

} // namespace

namespace {

// What every level of one recursive deletion shares.
struct RegTreeWalk {
    RecordFilter recordFilter;
    RegKeepRule keepRule;
    // The keys that later stages still read: left below the walk's top key.
    CInformationHolds* holds;
    const wchar_t* topKey;
    wchar_t outlookName[kEmptyNameChars];
    // For the removal log: the walk's root and the path of the current level.
    HKEY logRoot;
    BOOL logging;
    wchar_t logPath[kLogPathChars];
};

// Extends the walk's log path by one level; returns the length to cut back to.
int EnterLogLevel(RegTreeWalk& walk, const wchar_t* subKey)
{
    // Kept also without the log: a failure is counted for the exit code.
    int length = lstrlenW(walk.logPath);
    if (length > 0)
        BoundedAppend(walk.logPath, kLogPathChars, L"\\");
    BoundedAppend(walk.logPath, kLogPathChars, subKey);
    return length;
}

// The outcome of one key. A key that could not go because something below it
// stayed is kept with that rule; any other refused deletion is a failure,
// counted whether or not the log is written.
void LogKeyOutcome(const RegTreeWalk& walk, REGSAM view, LONG result, RemovalRule rule, BOOL childStayed)
{
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND || rule || childStayed) {
        if (!walk.logging)
            return;
        if (result == ERROR_SUCCESS)
            LogRemovalKey(ActionRemoved, walk.logRoot, view, walk.logPath);
        else if (rule || childStayed)
            LogRemovalKey(ActionKept, walk.logRoot, view, walk.logPath, rule ? rule : RuleHoldsKeptSubkey);
        return;
    }
    LogRemovalKeyFailure(walk.logRoot, view, walk.logPath, static_cast<DWORD>(result));
}

// One level: parent\subKey, opened by the caller in the view the top level
// found it in, so that the whole walk stays in one view and deletes from it.
// A link is not descended into: it goes as a key without subkeys would. On
// the top level (top), a held key below it stays, and so does the top key.
LONG DeleteRegTreeLevel(RegTreeWalk& walk, HKEY parent, const wchar_t* subKey, CRegKey& key, BOOL isLink,
                        int keepDepth, REGSAM view, BOOL top)
{
    int logCut = EnterLogLevel(walk, subKey);

    CWalkWindow window;
    BOOL keptChild = FALSE;
    // A child that stayed for any reason (a rule below it, or its own failure,
    // logged where it happened) keeps this key too.
    BOOL childStayed = FALSE;
    DWORD index = 0;
    while (!isLink) {
        wchar_t name[kSubkeyNameChars];
        DWORD nameLength = kSubkeyNameChars;
        if (RegEnumKeyExW(key.Get(), index, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        if (window.HasRunOut()) {
            // The rest of this level stays; the key's deletion is still tried.
            if (walk.logging)
                CWalkWindow::LogRestKeptKey(walk.logRoot, view, walk.logPath);
            break;
        }
        if (!IsPlainRegName(name, nameLength)) {
            ++index;
            continue;
        }
        if (FilterKeepsAgentRecordsKey(walk.recordFilter, name)) {
            if (walk.logging) {
                int cut = EnterLogLevel(walk, name);
                LogRemovalKey(ActionKept, walk.logRoot, view, walk.logPath, RuleAgentRecordsForStage);
                walk.logPath[cut] = L'\0';
            }
            ++index;
            continue;
        }
        InformationKey held = top ? walk.holds->HeldBelow(walk.logRoot, walk.topKey, name) : InfoNone;
        if (held) {
            walk.holds->NoteHeldBack(held, TRUE, walk.keepRule);
            if (walk.logging) {
                int cut = EnterLogLevel(walk, name);
                LogRemovalKey(ActionKept, walk.logRoot, view, walk.logPath, RuleKeptForLaterStage);
                walk.logPath[cut] = L'\0';
            }
            keptChild = TRUE;
            ++index;
            continue;
        }
        if ((walk.keepRule == KeepOutlookAddin && EqualsInvariant(name, L"OutlookAddin")) ||
            (walk.keepRule == KeepOutlook && walk.outlookName[0] && EqualsUserLocale(name, walk.outlookName))) {
            if (walk.logging) {
                int cut = EnterLogLevel(walk, name);
                LogRemovalKey(ActionKept, walk.logRoot, view, walk.logPath, RuleOutlookAddin);
                walk.logPath[cut] = L'\0';
            }
            keptChild = TRUE;
            ++index;
            continue;
        }
        // A deleted child frees its index for the next sibling; a kept one is passed.
        CRegKey child;
        BOOL childIsLink = FALSE;
        LONG opened = OpenRegKeyUnlinked(key.Get(), name, view, KEY_ALL_ACCESS, child.Receive(), &childIsLink);
        if (opened != ERROR_SUCCESS) {
            // Denied, for instance: the child stays, and the failure is its own.
            if (opened != ERROR_FILE_NOT_FOUND) {
                int cut = EnterLogLevel(walk, name);
                LogRemovalKeyFailure(walk.logRoot, view, walk.logPath, static_cast<DWORD>(opened));
                walk.logPath[cut] = L'\0';
                childStayed = TRUE;
            }
            ++index;
        } else if (DeleteRegTreeLevel(walk, key.Get(), name, child, childIsLink, keepDepth > 0 ? keepDepth - 1 : 0,
                                      view, FALSE) != 0) {
            childStayed = TRUE;
            ++index;
        }
    }

    RemovalRule rule = RuleNone;
    if (keepDepth != 0)
        rule = RuleUpperLevelKept;
    else if (keptChild)
        rule = RuleHoldsKeptSubkey;
    else if (!FilterAllowsKeyDeletion(walk.recordFilter, subKey))
        rule = RuleOutsideRecordScope;
    LONG result = rule ? -1 : DeleteRegKeyAsOpened(key, parent, subKey);
    key.Close();
    LogKeyOutcome(walk, view, result, rule, childStayed);
    walk.logPath[logCut] = L'\0';
    return result;
}

} // namespace

LONG CUnInstallDlg::DeleteRegTree(HKEY parent, const wchar_t* subKey, int keepDepth, RegKeepRule keepRule)
{
    if (!parent || !subKey)
        return 0;
    // Opening "" would open the parent itself and walk it again.
    if (!*subKey)
        return -1;

    RegTreeWalk walk;
    walk.recordFilter = recordFilterMode;
    walk.keepRule = keepRule;
    walk.holds = &informationHolds;
    walk.topKey = subKey;
    walk.outlookName[0] = L'\0';
    walk.logRoot = parent;
    walk.logging = IsRemovalLogOpen();
    walk.logPath[0] = L'\0';
    LoadProgramText(IDS_OUTLOOK, walk.outlookName, kEmptyNameChars);

    // The 32-bit view first, where the suite's 32-bit installers wrote; the
    // 64-bit view when the key is not there. A link on the way is never followed.
    const REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    LONG result = ERROR_FILE_NOT_FOUND;
    BOOL linkLogged = FALSE;
    for (int v = 0; v < ArraySize(kViews); ++v) {
        CRegKey key;
        BOOL isLink = FALSE;
        result = OpenRegKeyUnlinked(parent, subKey, kViews[v], KEY_ALL_ACCESS, key.Receive(), &isLink);
        if (result == ERROR_SUCCESS) {
            // A key that a later stage still reads stays whole until that stage is done.
            InformationKey held = informationHolds.HeldAt(parent, subKey);
            if (held) {
                informationHolds.NoteHeldBack(held, FALSE, keepRule);
                if (walk.logging)
                    LogRemovalKey(ActionKept, parent, kViews[v], subKey, RuleKeptForLaterStage);
                return -1;
            }
            return DeleteRegTreeLevel(walk, parent, subKey, key, isLink, keepDepth, kViews[v], TRUE);
        }
        if (result == kRegLinkMet && walk.logging && !linkLogged) {
            LogRemovalKey(ActionKept, parent, kViews[v], subKey, RuleLinkOnPath);
            linkLogged = TRUE;
        }
    }
    return result;
}

void CUnInstallDlg::EmptyRegKey(HKEY hKey)
{
    if (!hKey)
        return;
    DWORD subkeyCount = 0;
    DWORD valueCount = 0;
    if (RegQueryInfoKeyW(hKey, NULL, NULL, NULL, &subkeyCount, NULL, NULL, NULL, NULL, NULL, NULL, NULL) ==
        ERROR_SUCCESS) {
        // Downwards, so that the indexes not yet visited stay put while entries go.
        for (DWORD index = subkeyCount; index-- > 0;) {
            wchar_t name[kEmptyNameChars];
            DWORD nameLength = kEmptyNameChars;
            if (RegEnumKeyExW(hKey, index, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            if (!IsPlainRegName(name, nameLength))
                continue;
            // A link goes as the link, never emptied through.
            CRegKey child;
            BOOL isLink = FALSE;
            if (OpenRegKeyUnlinked(hKey, name, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE | DELETE,
                                   child.Receive(), &isLink) != ERROR_SUCCESS)
                continue;
            if (!isLink)
                EmptyRegKey(child.Get());
            DeleteRegKeyAsOpened(child, hKey, name);
        }
    }
    if (RegQueryInfoKeyW(hKey, NULL, NULL, NULL, NULL, NULL, NULL, &valueCount, NULL, NULL, NULL, NULL) ==
        ERROR_SUCCESS) {
        for (DWORD index = valueCount; index-- > 0;) {
            wchar_t name[kEmptyNameChars];
            DWORD nameLength = kEmptyNameChars;
            // A longer name gives ERROR_MORE_DATA and ends the walk.
            if (RegEnumValueW(hKey, index, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            // The unnamed value is a value like any other; a name with an embedded
            // NUL would delete a different value.
            if (nameLength != 0 && !IsPlainRegName(name, nameLength))
                continue;
            RegDeleteValueW(hKey, name);
        }
    }
}

void DeleteRegValueAllViews(const wchar_t* subKey, const wchar_t* valueName)
{
    if (!subKey || !valueName)
        return;
    CRegKey key;
    if (RegOpenKey32View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, subKey, key.Receive()) == ERROR_SUCCESS &&
        RegDeleteValueW(key.Get(), valueName) == ERROR_SUCCESS)
        LogRemovalValue(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, subKey, valueName);
    if (RegOpenKey64View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, subKey, key.Receive()) == ERROR_SUCCESS &&
        RegDeleteValueW(key.Get(), valueName) == ERROR_SUCCESS)
        LogRemovalValue(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, subKey, valueName);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_ALL_ACCESS, key.Receive()) == ERROR_SUCCESS &&
        RegDeleteValueW(key.Get(), valueName) == ERROR_SUCCESS)
        LogRemovalValue(ActionRemoved, HKEY_CURRENT_USER, 0, subKey, valueName);
}
