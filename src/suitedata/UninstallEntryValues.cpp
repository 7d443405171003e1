/*
 * Fixed texts of the suite's uninstall entry, and a table that pairs each registry value name with
 * the source of its data.
 */
#include "suitedata/UninstallEntryValues.h"

const wchar_t kClientUninstallPathBelowSoftware[] =
    L"Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";
const wchar_t kClientUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

const wchar_t kUninstallerFileName[] = L"qxcliun.exe";

const wchar_t kUninstallDisplayName[] = L"Zenqo";
const wchar_t kUninstallPublisher[] = L"Zenqo Communications, Inc.";
const wchar_t kUninstallAboutUrl[] = L"https://www.zenqo.com/";
const wchar_t kUninstallHelpUrl[] = L"https://www.zenqo.com/support/";

// Goes after a file path. The minus sign makes 103 a resource ID; without it the number would be
// an icon index.
const wchar_t kUninstallIconSuffix[] = L",-103";

// Value name, source.
const UninstallEntryValue g_uninstallEntryValues[] = {
    {L"DisplayName", FromDisplayName},
    {L"UninstallString", FromUninstallCommand},
    {L"DisplayIcon", FromIconLocation},
    {L"Publisher", FromPublisher},
    {L"URLInfoAbout", FromAboutUrl},
    {L"HelpLink", FromHelpUrl},
    {L"Contact", FromContactString},
    {L"InstallerGroup", FromInstallerGroup},
};
const int g_uninstallEntryValueCount = sizeof(g_uninstallEntryValues) / sizeof(g_uninstallEntryValues[0]);
