/*
 * Writes the uninstaller's Add/Remove Programs entry. RegisterUninstallEntryAs derives the values
 * from the running program's path, tries to open the machine-wide key for writing and hands both
 * to RegisterUninstallEntryWith, which falls back to the current user's key. The values are
 * complete before a key is created, so an unusable path leaves the registry untouched.
 * GetUninstallCommandFolder goes the other way and takes the folder out of a command text.
 */
#include "shell/UninstallEntry.h"
#include "registry/ClientUninstallKeys.h"
#include "shell/Platform.h"
#include "shell/UserGroup.h"
#include "suitedata/UninstallEntryValues.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "wizard/resource.h"

namespace {

const int kModuleChars = MAX_PATH;
const DWORD kDisplayNameBytes = 512;
const REGSAM kEntryAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

LONG CreateEntryKey(HKEY root, REGSAM view, HKEY* entry)
{
    // Opens the key if it exists and creates it otherwise, so registering again overwrites the
    // values in place.
    return RegCreateKeyExW(root, kClientUninstallKey, 0, NULL, REG_OPTION_NON_VOLATILE, kEntryAccess | view, NULL,
                           entry, NULL);
}

void WriteString(HKEY entry, const wchar_t* name, const wchar_t* text)
{
    // REG_SZ data includes the terminating null: "abc" is written as 4 characters, 8 bytes.
    DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t));
    RegSetValueExW(entry, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

// TRUE when the machine-wide entry exists and shows a name.
BOOL MachineEntryHasName()
{
    CRegKey entry;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kClientUninstallKey, entry.Receive()) != ERROR_SUCCESS)
        return FALSE;
    BYTE name[kDisplayNameBytes];
    DWORD bytes = kDisplayNameBytes;
    DWORD type = REG_NONE;
    // Only the query's success counts: an empty name passes, while one of more than 512 bytes
    // fails and is taken as no name.
    return RegQueryValueExW(entry.Get(), L"DisplayName", NULL, &type, name, &bytes) == ERROR_SUCCESS;
}

} // namespace

BOOL ComputeUninstallEntryValues(HINSTANCE instance, const wchar_t* programPath, DWORD installerGroup,
                                 UninstallEntryValues* values)
{
    // Keeps contact an empty string when its resource cannot be loaded, since that result is not
    // checked below.
    ZeroMemory(values, sizeof(*values));
    wchar_t folder[kModuleChars];
    if (!programPath || !BoundedCopy(folder, kModuleChars, programPath) || !CutAtLastBackslash(folder))
        return FALSE;
    // The fixed file name, whatever this copy is called. In quotes, because
    // Add/Remove Programs runs the text as a command line: unquoted, a folder
    // with spaces would let "C:\Program.exe" run first.
    const int commandChars = ArraySize(values->uninstallString);
    const int iconChars = ArraySize(values->displayIcon);
    wchar_t* command = values->uninstallString;
    wchar_t* icon = values->displayIcon;
    if (!JoinPath(icon, iconChars, folder, kUninstallerFileName))
        return FALSE;
    // The order matters: icon still holds the bare program path here and is copied between the
    // quotes before the icon suffix is appended to it.
    if (!BoundedCopy(command, commandChars, L"\"") || !BoundedAppend(command, commandChars, icon)
        || !BoundedAppend(command, commandChars, L"\""))
        return FALSE;
    if (!BoundedAppend(icon, iconChars, kUninstallIconSuffix))
        return FALSE;
    LoadStringW(instance, IDS_CUSTOMER_SUPPORT, values->contact, ArraySize(values->contact));
    values->installerGroup = installerGroup;
    return TRUE;
}

void WriteUninstallEntryValues(HKEY entry, const UninstallEntryValues& values)
{
    for (int i = 0; i < g_uninstallEntryValueCount; ++i) {
        const UninstallEntryValue& value = g_uninstallEntryValues[i];
        const wchar_t* text = NULL;
        switch (value.source) {
        case FromDisplayName: text = kUninstallDisplayName; break;
        case FromUninstallCommand: text = values.uninstallString; break;
        case FromIconLocation: text = values.displayIcon; break;
        case FromPublisher: text = kUninstallPublisher; break;
        case FromAboutUrl: text = kUninstallAboutUrl; break;
        case FromHelpUrl: text = kUninstallHelpUrl; break;
        case FromContactString: text = values.contact; break;
        case FromInstallerGroup: {
            DWORD group = values.installerGroup;
            RegSetValueExW(entry, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&group), sizeof(group));
            // Goes on with the next table row, since the number is already written; a source
            // without a case leaves text NULL and writes nothing.
            continue;
        }
        }
        if (text)
            WriteString(entry, value.name, text);
    }
}

void RegisterUninstallEntryWith(HKEY machineEntry, const UninstallEntryValues& values)
{
    if (machineEntry) {
        RemovePerUserClientUninstallKeys();
        WriteUninstallEntryValues(machineEntry, values);
        return;
    }
    // Reading the machine-wide key may work where opening it for writing did not. If it already
    // shows a name, no per-user entry is added beside it.
    if (MachineEntryHasName())
        return;
    CRegKey userEntry;
    if (CreateEntryKey(HKEY_CURRENT_USER, 0, userEntry.Receive()) != ERROR_SUCCESS)
        return;
    WriteUninstallEntryValues(userEntry.Get(), values);
}

void RegisterUninstallEntry(HINSTANCE instance)
{
    RegisterUninstallEntryAs(instance, GetUserGroup());
}

void RegisterUninstallEntryAs(HINSTANCE instance, DWORD userGroup)
{
    wchar_t programPath[kModuleChars];
    DWORD length = GetModuleFileNameW(NULL, programPath, kModuleChars);
    // A path that does not fit is cut and reported with the buffer's full size, so a length of 260
    // means a truncated path that must not be registered.
    if (length == 0 || length >= static_cast<DWORD>(kModuleChars))
        return;
    UninstallEntryValues values;
    if (!ComputeUninstallEntryValues(instance, programPath, userGroup, &values))
        return;
    CRegKey machineEntry;
    // Failure is expected for a user without administrator rights and only selects the per-user
    // branch.
    if (CreateEntryKey(HKEY_LOCAL_MACHINE, Wow64ViewFlag(KEY_WOW64_32KEY), machineEntry.Receive()) != ERROR_SUCCESS)
        machineEntry.Close();
    RegisterUninstallEntryWith(machineEntry.Get(), values);
}

BOOL GetUninstallCommandFolder(const wchar_t* command, wchar_t* folder, int capacity)
{
    if (capacity > 0)
        folder[0] = L'\0';
    if (!command)
        return FALSE;
    const wchar_t* start = command;
    int length = lstrlenW(command);
    // In a quoted command the closing quote ends the path, so arguments after it play no part; an
    // opening quote without a partner is refused.
    if (command[0] == L'"') {
        const wchar_t* close = wcschr(command + 1, L'"');
        if (!close)
            return FALSE;
        start = command + 1;
        length = static_cast<int>(close - start);
    }
    int last = length - 1;
    while (last >= 0 && start[last] != L'\\')
        --last;
    // Refuses a text without a backslash (-1) or with nothing before it (0), and a folder that
    // would leave no room for the terminating null.
    if (last <= 0 || last >= capacity)
        return FALSE;
    memcpy(folder, start, last * sizeof(wchar_t));
    folder[last] = L'\0';
    return TRUE;
}
