#pragma once
// Install records written for real where the suite's installers write them:
// HKEY_LOCAL_MACHINE "Software\NORVALINK\Deinstall" in the 32-bit view.
#include <windows.h>
#include <string>
#include <vector>
#include "TestSupport.h"

namespace recordtest {

const wchar_t kNorvalink[] = L"Software\\NORVALINK";
const wchar_t kDeinstall[] = L"Software\\NORVALINK\\Deinstall";

// group\set\record below the root.
std::wstring RecordKeyPath(const std::wstring& group, const std::wstring& set, const std::wstring& record);

// Writes one value of a record (creating the keys on the way).
bool WriteRecordValue(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                      const std::wstring& name, const std::wstring& data);
// The same, with the data stored without its terminating zero.
bool WriteUnterminatedRecordValue(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                                  const std::wstring& name, const std::wstring& data);

// Takes every access right from everyone on a key below the root (relative
// path), so that it cannot be opened for reading; the test's clean-up gives
// them back with AllowAllAccess.
bool DenyAllAccess(const std::wstring& relativeKey);
void AllowAllAccess(const std::wstring& relativeKey);

// Deletes "Software\NORVALINK" (32-bit view) with everything below it.
void RemoveRecordTree();

// A text of the given length made of one repeated letter.
std::wstring Repeat(wchar_t letter, size_t count);

} // namespace recordtest
