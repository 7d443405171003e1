#pragma once
// The uninstallers of separately installed authoring tools, started with the
// command lines the tools recorded and waited for.

// HKEY_CURRENT_USER "software\zenqo\RecorderPlayback" "MSIAuthor", with " /msi".
void RunMsiAuthorUninstaller();
// The same key's "OLAuthor", with " /u".
void RunOLAuthorUninstaller();
// "Software\Zenqo\QXAS" "Path" (machine-wide, else per user), with " /u".
void RunQXASUninstaller();
