/*
 * Reads the registry values that removal steps need into plain structures, and gathers them in one
 * object. Each reader clears its structure first, so a key or value that cannot be read leaves
 * FALSE flags and empty text instead of an error. Take() runs the readers in turn and marks the
 * copy as taken last. The shortcut list holds heap strings, which both a new read and the
 * destructor free through FreeSmtShortcutValues.
 */
#include "wizard/SuiteSnapshot.h"
#include "filesystem/Locations.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include <stdio.h>

namespace {

// Reads a string value into a 260-character buffer whose size is given in bytes.
void ReadValue(HKEY key, const wchar_t* name, SnapshotValue* value)
{
    ZeroMemory(value, sizeof(*value));
    // Text too long for the buffer counts as missing, so "read" is TRUE only for a complete value.
    value->read = ReadRegText(key, name, value->text, ArraySize(value->text), RegAnyType, TooLongIsMissing)
                  == RegTextFitted;
}

} // namespace

void ReadRecorderPlaybackValues(RecorderPlaybackValues* values)
{
    ZeroMemory(values, sizeof(*values));
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\zenqo\\RecorderPlayback", 0, KEY_ALL_ACCESS,
                      key.Receive()) != ERROR_SUCCESS)
        return;
    values->keyOpened = TRUE;
    ReadValue(key.Get(), L"player_shortcut", &values->playerShortcut);
    ReadValue(key.Get(), L"rp_start_player", &values->startPlayer);
    ReadValue(key.Get(), L"rp_start_dir", &values->startDir);
    ReadValue(key.Get(), L"MSIAuthor", &values->msiAuthor);
    ReadValue(key.Get(), L"OLAuthor", &values->olAuthor);
}

void ReadQxasValues(QxasValues* values)
{
    ZeroMemory(values, sizeof(*values));
    CRegKey key;
    // The user's key is tried only when the machine's cannot be opened. A machine key without
    // "Path" still ends the search, with path.read FALSE.
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, L"Software\\Zenqo\\QXAS", key.Receive()) != ERROR_SUCCESS
        && RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zenqo\\QXAS", 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    values->keyOpened = TRUE;
    ReadValue(key.Get(), L"Path", &values->path);
}

void FreeSmtShortcutValues(SmtShortcutValues* values)
{
    // The strings go before Clear(), because the array holds the pointers needed to free them.
    for (int i = 0; i < values->files.GetCount(); ++i)
        FreeHeapText(values->files.GetAt(i));
    values->files.Clear();
    values->titleRead = FALSE;
    values->title[0] = L'\0';
}

void ReadSmtShortcutValues(SmtShortcutValues* values)
{
    FreeSmtShortcutValues(values);
    CRegKey titleKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\zenqo\\SMTShortcut", 0, KEY_READ, titleKey.Receive())
        == ERROR_SUCCESS) {
        values->titleRead = ReadRegText(titleKey.Get(), L"Title", values->title, ArraySize(values->title),
                                        RegAnyType, TooLongIsMissing) == RegTextFitted;
    }

    // The list does not depend on the title: it is read even when the user's key is missing.
    CRegKey listKey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo\\SMTShortcut", 0, KEY_READ, listKey.Receive())
        != ERROR_SUCCESS)
        return;
    // The first gap ends the list: with numbers 1, 2 and 4 present, two entries are copied.
    for (int number = 1;; ++number) {
        wchar_t name[32];
        swprintf(name, 32, L"Short-Cut%d", number);
        SnapshotValue file;
        ReadValue(listKey.Get(), name, &file);
        if (!file.read)
            return;
        wchar_t* copy = DuplicateHeapText(file.text);
        // A string that the array did not take is freed here; the entries added before it stay.
        if (!copy || !values->files.Add(copy)) {
            FreeHeapText(copy);
            return;
        }
    }
}

CSuiteSnapshot::CSuiteSnapshot() : msiAuthorServed(FALSE), olAuthorServed(FALSE), qxasServed(FALSE), taken(FALSE)
{
    ZeroMemory(&recorder, sizeof(recorder));
    ZeroMemory(&qxas, sizeof(qxas));
    // Set field by field: zeroing the whole structure would overwrite the array object inside it,
    // which is already constructed.
    smt.titleRead = FALSE;
    smt.title[0] = L'\0';
    meetingClientFolder[0] = L'\0';
}

CSuiteSnapshot::~CSuiteSnapshot()
{
    FreeSmtShortcutValues(&smt);
}

void CSuiteSnapshot::Take()
{
    records.Capture();
    ReadRecorderPlaybackValues(&recorder);
    ReadQxasValues(&qxas);
    ReadSmtShortcutValues(&smt);
    GetMeetingClientFolder(meetingClientFolder);
    // A new copy may serve each tool once again.
    msiAuthorServed = FALSE;
    olAuthorServed = FALSE;
    qxasServed = FALSE;
    taken = TRUE;
}
