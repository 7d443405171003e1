#include "filesystem/InstallRecordTree.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include <new>

const wchar_t kInstallRecordRoot[] = L"Software\\NORVALINK\\Deinstall";

namespace {

const DWORD kWalkWindowMs = 20000;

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

// Reads a record's values in index order, as the removal walk reads them: the
// first read that fails (no more values, or data longer than the buffer) ends it.
void CaptureValues(HKEY record, RecordKey* into)
{
    DWORD start = GetTickCount();
    for (DWORD index = 0;; ++index) {
        RecordValue* value = new (std::nothrow) RecordValue;
        if (!value)
            return;
        ZeroMemory(value, sizeof(*value));
        DWORD nameChars = kRecordValueChars;
        DWORD dataBytes = kRecordValueChars * sizeof(wchar_t);
        DWORD type = 0;
        LONG result = RegEnumValueW(record, index, value->name, &nameChars, NULL, &type,
                                    reinterpret_cast<BYTE*>(value->data), &dataBytes);
        if (result != ERROR_SUCCESS) {
            delete value;
            return;
        }
        // A REG_SZ may lack its terminator; the buffer has one slot more for it.
        value->data[dataBytes / sizeof(wchar_t)] = L'\0';
        if (!into->values.Add(value)) {
            delete value;
            return;
        }
        if (GetTickCount() - start > kWalkWindowMs)
            return;
    }
}

void CaptureRecord(HKEY record, RecordKey* into)
{
    DWORD bytes = kRecordValueChars * sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(record, L"DefInstallDir", NULL, &type, reinterpret_cast<BYTE*>(into->defInstallDir),
                         &bytes) == ERROR_SUCCESS) {
        into->hasDefInstallDir = TRUE;
        into->defInstallDir[bytes / sizeof(wchar_t)] = L'\0';
    } else {
        into->defInstallDir[0] = L'\0';
    }
    CaptureValues(record, into);
}

// Reads the subkeys of parent into the children of into, down to the given depth
// (1 = only the keys themselves). Records (depth 1 left) get their values.
void CaptureChildren(HKEY parent, CRemoveArray* into, int levelsLeft)
{
    DWORD start = GetTickCount();
    for (DWORD index = 0;; ++index) {
        RecordKey* key = new (std::nothrow) RecordKey;
        if (!key)
            return;
        key->name[0] = L'\0';
        key->opened = FALSE;
        key->hasDefInstallDir = FALSE;
        key->defInstallDir[0] = L'\0';
        DWORD nameChars = kRecordNameChars;
        if (RegEnumKeyExW(parent, index, key->name, &nameChars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            delete key;
            return;
        }
        if (!into->Add(key)) {
            delete key;
            return;
        }
        CRegKey opened;
        if (RegOpenKeyExW(parent, key->name, 0, KEY_READ, opened.Receive()) == ERROR_SUCCESS) {
            key->opened = TRUE;
            if (levelsLeft > 1)
                CaptureChildren(opened.Get(), &key->children, levelsLeft - 1);
            else
                CaptureRecord(opened.Get(), key);
        }
        if (GetTickCount() - start > kWalkWindowMs)
            return;
    }
}

} // namespace

CRecordTree::CRecordTree() : rootOpened(FALSE) {}

CRecordTree::~CRecordTree()
{
    Free();
}

void CRecordTree::Free()
{
    FreeKeys(&groups);
    rootOpened = FALSE;
}

void CRecordTree::Capture()
{
    Free();
    CRegKey root;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kInstallRecordRoot, root.Receive()) != ERROR_SUCCESS)
        return;
    rootOpened = TRUE;
    CaptureChildren(root.Get(), &groups, 3);
}
