#pragma once
// The helpers of the suite's registration clean-up; the four removal steps
// themselves are members of CUnInstallDlg. Nothing here reports: a missing
// key or value is passed over, a failed deletion leaves the entry and the
// walk goes on with the next one. The steps run without a record filter (the
// caller's comes back at their end): a filter is in force only for their
// deletion of the install records.
//
// selector TRUE chooses the entries of the meeting applications (names that
// do not contain "319"), FALSE those of the agent version folder (names that
// contain "319"); the test is a case-sensitive substring search.
#include <windows.h>

class CUnInstallDlg;

// For each subkey of root\"SOFTWARE\Zenqo" (32-bit view, then 64-bit view)
// chosen by selector, deletes the Internet Explorer elevation policy its
// "ElvPolicyKey" value names (a GUID in braces; any other value is ignored)
// below root\"Software\Microsoft\Internet Explorer\Low Rights\ElevationPolicy"
// in both views, whatever recordFilterMode holds.
void RemoveElevationPolicies(CUnInstallDlg* dlg, HKEY root, BOOL selector);

// Deletes the Program Compatibility Assistant's records of the suite's setup
// program (value names containing "\qxinst.exe") chosen by selector.
void RemoveCompatibilityRecords(BOOL selector);

// Deletes the meeting history keys below HKLM "Software\NORVALINK" (plain deletions).
void DeleteMeetingHistoryKeys();

// Deletes the browser plug-in's ModuleUsage subkeys and SharedDLLs values.
void RemovePluginSharedEntries();

// The shared-DLL scan: deletes the SharedDlls reference counts of the suite's
// files (names below a "\ZENQO\" folder other than "ZENQO\CONNECT", and the
// plug-in's), in the 64-bit view, then in the 32-bit view, at most 1000 reads each.
void RemoveSuiteSharedDlls();
