#pragma once
// A snapshot of the machine as the uninstaller could change it: files and
// folders under drive C, the whole registry (HKEY_LOCAL_MACHINE through the
// 64-bit view, so the 32-bit view appears below "Wow6432Node", and
// HKEY_USERS, which holds the current user's hive), services, printers,
// printer drivers and ports, Windows Installer products, the pending
// file-rename operations, and the lines of win.ini, wininit.ini and
// autoexec.bat. HKCR is HKLM\Software\Classes and HKCU is the user's hive
// below HKEY_USERS, so both are in it. Files are listed at their real place:
// the 32-bit system folder as "C:\windows\syswow64". Each entry has an
// identity and a state; two snapshots are compared entry by entry.
#include <map>
#include <string>

namespace inventory {

// identity -> state. Identities start with their kind: "file|C:\...", "dir|...",
// "key|HKLM\...", "value|HKLM\...|name", "service|name", "printer|name",
// "driver|environment|name", "port|name", "product|{code}", "ini|file|line",
// "pending|source" (state: "delete" or "rename to ...").
typedef std::map<std::wstring, std::wstring> Snapshot;

Snapshot TakeSnapshot();
// "HKU\<the current user's SID>": where the snapshot finds HKEY_CURRENT_USER.
std::wstring CurrentUserHive();
bool SaveSnapshot(const Snapshot& snapshot, const std::wstring& path);
bool LoadSnapshot(const std::wstring& path, Snapshot* snapshot);

// Entries that change by themselves between two snapshots of an untouched
// machine (the Wine server's own bookkeeping, logs of the test run): left
// out of every comparison.
bool IsChurn(const std::wstring& identity);

} // namespace inventory
