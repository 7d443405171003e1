/*
 * Builds and breaks install records in the live registry for the tests. The writers compose a key
 * path below kDeinstall and store one value there, with or without its terminating zero. The
 * access helpers both go through SetDacl, which replaces the access list of a key that must
 * already exist, so records are written first and denied afterwards. All of it works in the 32-bit
 * view, and a key written in another view would be missed by the clean-up.
 */
#include "RecordTestSupport.h"

namespace recordtest {

using namespace qxtest;

std::wstring RecordKeyPath(const std::wstring& group, const std::wstring& set, const std::wstring& record)
{
    // Empty parts are left out, so a group alone gives the path of the group key.
    std::wstring key = kDeinstall;
    if (!group.empty())
        key += L"\\" + group;
    if (!set.empty())
        key += L"\\" + set;
    if (!record.empty())
        key += L"\\" + record;
    return key;
}

bool WriteRecordValue(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                      const std::wstring& name, const std::wstring& data)
{
    return SetRegString(HKEY_LOCAL_MACHINE, RecordKeyPath(group, set, record), name, data, KEY_WOW64_32KEY);
}

bool WriteUnterminatedRecordValue(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                                  const std::wstring& name, const std::wstring& data)
{
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, RecordKeyPath(group, set, record).c_str(), 0, NULL, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, NULL, &key, NULL) != ERROR_SUCCESS)
        return false;
    // The registry adds a terminator when the character after the data is a
    // zero; one more character after it keeps the stored data unterminated.
    std::wstring buffer = data + L"X";
    // The size leaves out the extra character: for "ab" the buffer is "abX" and 4 bytes are
    // stored.
    LONG result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer.c_str()),
                                 static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

static bool SetDacl(const std::wstring& relativeKey, PACL dacl)
{
    HKEY key = NULL;
    std::wstring path = std::wstring(kDeinstall) + L"\\" + relativeKey;
    // Asks for WRITE_DAC alone, the right an owner keeps under an empty list; asking for read
    // access too would fail on a denied key and it could never be given back.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
    LONG result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool DenyAllAccess(const std::wstring& relativeKey)
{
    // An empty access list grants nothing to anyone; the owner can still change it.
    static ACL empty;
    InitializeAcl(&empty, sizeof(empty), ACL_REVISION);
    return SetDacl(relativeKey, &empty);
}

void AllowAllAccess(const std::wstring& relativeKey)
{
    // A NULL list grants everyone full access, the opposite of the empty list above.
    SetDacl(relativeKey, NULL);
}

void RemoveRecordTree()
{
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kNorvalink, KEY_WOW64_32KEY);
}

std::wstring Repeat(wchar_t letter, size_t count)
{
    return std::wstring(count, letter);
}

} // namespace recordtest
