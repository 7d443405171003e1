#pragma once
// The uninstallers of separately installed authoring tools, started with the
// command lines the tools recorded and waited for. The values come from the
// removal's snapshot once it is taken (the registration clean-up deletes the
// keys first), else from the registry as it is now; a copied value serves one
// call only, and a later call of the same step reads the registry, so that a
// tool is started again only while its value is still there. A recorded path is used
// only when it is a full path without a double quote; otherwise, and when the
// key or value is missing or empty, nothing is started. The program goes
// through the trust check (CTrustedFile) as every program the run starts: one
// that it refuses (the user's own, on a split token) is neither started nor
// deleted, only logged; one in a folder that others may change starts from
// the program's own copy, whose path the command line then names. Each step
// returns when the started program has ended; meanwhile messages that other
// programs send to this thread's windows are answered, posted ones wait.

// HKEY_CURRENT_USER "software\zenqo\RecorderPlayback" "MSIAuthor": "<path>" /msi
void RunMsiAuthorUninstaller();
// The same key's "OLAuthor": "<path>" /u
void RunOLAuthorUninstaller();
// "Software\Zenqo\QXAS" "Path" (machine-wide in the 32-bit view when that key
// opens, else per user): the program <path> with the command line " /u".
void RunQXASUninstaller();
