#include "filesystem/InstallRecordTree.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "util/Owners.h"
#include "util/WalkWindow.h"
#include <new>

const wchar_t kInstallRecordRoot[] = L"Software\\NORVALINK\\Deinstall";

namespace {


void FreeKey(RecordKey* key)
{
    if (!key)
        return;
    for (int i = 0; i < key->children.GetCount(); ++i)
        FreeKey(static_cast<RecordKey*>(key->children.GetAt(i)));
    key->children.Clear();
    for (int i = 0; i < key->values.GetCount(); ++i)
        delete static_cast<RecordValue*>(key->values.GetAt(i));
    key->values.Clear();
    delete key;
}

void FreeKeys(CRemoveArray* keys)
{
    for (int i = 0; i < keys->GetCount(); ++i)
        FreeKey(static_cast<RecordKey*>(keys->GetAt(i)));
    keys->Clear();
}

// Whether the key holds a value (or a subkey) at index: a level whose window
// ran out is complete when the entry it read last was its last one.
BOOL HoldsEntryAt(HKEY key, DWORD index, BOOL subkey)
{
    wchar_t name[kRecordValueChars];
    DWORD chars = kRecordValueChars;
    LONG result = subkey ? RegEnumKeyExW(key, index, name, &chars, NULL, NULL, NULL, NULL)
                         : RegEnumValueW(key, index, name, &chars, NULL, NULL, NULL, NULL);
    return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

// Reads a record's values in index order. RegEnumValueW answers
// ERROR_MORE_DATA when the name or the data does not fit; the name is then
// read again on its own, so that a value whose data is too long is kept with
// its name (the sharing test still sees it) and marked as unread data (the
// removal walk stops there). A name that does not fit ends the values.
// Returns FALSE when values were left unread for time or memory.
BOOL CaptureValues(HKEY record, RecordKey* into)
{
    CWalkWindow window;
    for (DWORD index = 0;; ++index) {
        RecordValue* value = new (std::nothrow) RecordValue;
        if (!value)
            return FALSE;
        ZeroMemory(value, sizeof(*value));
        DWORD nameChars = kRecordValueChars;
        DWORD dataBytes = kRecordValueChars * sizeof(wchar_t);
        DWORD type = 0;
        LONG result = RegEnumValueW(record, index, value->name, &nameChars, NULL, &type,
                                    reinterpret_cast<BYTE*>(value->data), &dataBytes);
        if (result == ERROR_SUCCESS) {
            value->dataRead = TRUE;
            // A REG_SZ may lack its terminator; the buffer has one slot more for it.
            value->data[dataBytes / sizeof(wchar_t)] = L'\0';
        } else if (result == ERROR_MORE_DATA) {
            ZeroMemory(value, sizeof(*value));
            nameChars = kRecordValueChars;
            result = RegEnumValueW(record, index, value->name, &nameChars, NULL, NULL, NULL, NULL);
        }
        if (result != ERROR_SUCCESS) {
            delete value;
            return TRUE;
        }
        value->name[kRecordValueChars - 1] = L'\0';
        if (!into->values.Add(value)) {
            delete value;
            return FALSE;
        }
        if (window.HasRunOut())
            return !HoldsEntryAt(record, index + 1, FALSE);
    }
}

void CaptureRecord(HKEY record, RecordKey* into)
{
    into->hasDefInstallDir = ReadRegText(record, L"DefInstallDir", into->defInstallDir,
                                         ArraySize(into->defInstallDir), RegAnyType, TooLongIsMissing)
                             == RegTextFitted;
    into->complete = CaptureValues(record, into);
}

// Reads the subkeys of parent into the list, down to the given depth (1 = only
// the keys themselves and their values: the records). Returns FALSE when
// subkeys were left unread for time or memory.
BOOL CaptureChildren(HKEY parent, CRemoveArray* into, int levelsLeft)
{
    CWalkWindow window;
    for (DWORD index = 0;; ++index) {
        RecordKey* key = new (std::nothrow) RecordKey;
        if (!key)
            return FALSE;
        key->name[0] = L'\0';
        key->opened = FALSE;
        key->complete = TRUE;
        key->hasDefInstallDir = FALSE;
        key->defInstallDir[0] = L'\0';
        DWORD nameChars = kRecordNameChars;
        if (RegEnumKeyExW(parent, index, key->name, &nameChars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            delete key;
            return TRUE;
        }
        if (!into->Add(key)) {
            delete key;
            return FALSE;
        }
        CRegKey opened;
        if (RegOpenKey32View(KEY_READ, parent, key->name, opened.Receive()) == ERROR_SUCCESS) {
            key->opened = TRUE;
            if (levelsLeft > 1)
                key->complete = CaptureChildren(opened.Get(), &key->children, levelsLeft - 1);
            else
                CaptureRecord(opened.Get(), key);
        }
        if (window.HasRunOut())
            return !HoldsEntryAt(parent, index + 1, TRUE);
    }
}

} // namespace

CRecordTree::CRecordTree() : rootOpened(FALSE), groupsComplete(TRUE) {}

CRecordTree::~CRecordTree()
{
    Free();
}

void CRecordTree::Free()
{
    FreeKeys(&groups);
    rootOpened = FALSE;
    groupsComplete = TRUE;
}

void CRecordTree::Capture()
{
    Free();
    CRegKey root;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kInstallRecordRoot, root.Receive()) != ERROR_SUCCESS)
        return;
    rootOpened = TRUE;
    groupsComplete = CaptureChildren(root.Get(), &groups, 3);
}

namespace {

// The entries of one level: the tree's groups, a key's children or a record's values.
int EntryCount(const CRecordTree& tree, RecordLevel level, const RecordKey* const* path)
{
    if (level == RecordGroupLevel)
        return tree.GetGroupCount();
    const RecordKey* parent = path[level - 1];
    return level == RecordValueLevel ? parent->values.GetCount() : parent->children.GetCount();
}

// Walks one level; FALSE when the whole walk ends.
BOOL WalkLevel(const CRecordTree& tree, RecordLevel level, const RecordKey** path, CRecordTreeVisitor* visitor)
{
    CWalkWindow window;
    int count = EntryCount(tree, level, path);
    for (int i = 0; i < count; ++i) {
        const RecordValue* value = NULL;
        if (level == RecordGroupLevel)
            path[level] = tree.GetGroup(i);
        else if (level == RecordValueLevel)
            value = CRecordTree::ValueAt(path[level - 1], i);
        else
            path[level] = CRecordTree::ChildAt(path[level - 1], i);
        BOOL more = i + 1 < count;
        RecordStep step = visitor->Visit(level, path, value);
        if (step == RecordStop)
            return FALSE;
        if (step == RecordEndLevel)
            return TRUE;
        BOOL before = visitor->WindowBeforeEntry(level);
        if (before && step == RecordDescend) {
            if (window.HasRunOut())
                return !visitor->RanOut(level, path, TRUE);
            step = visitor->Enter(level, path);
            if (step == RecordStop)
                return FALSE;
        }
        if (step == RecordDescend && level != RecordValueLevel
            && !WalkLevel(tree, static_cast<RecordLevel>(level + 1), path, visitor))
            return FALSE;
        if (!before && window.HasRunOut())
            return !visitor->RanOut(level, path, more);
    }
    return TRUE;
}

} // namespace

void WalkRecordTree(const CRecordTree& tree, CRecordTreeVisitor* visitor)
{
    const RecordKey* path[3] = {NULL, NULL, NULL};
    if (visitor)
        WalkLevel(tree, RecordGroupLevel, path, visitor);
}
