#pragma once
// The product folders of stages 1 to 3: the agent's folders, the suite's
// folders where detection found suite content, and every suite folder in
// every location that exists.
//
// Derived paths (location\ZENQO, location\ZENQO\319, ...) that do not fit
// their buffers are passed over, never used cut. The suite's component files
// are deleted from a location only when no folder on the way to it is a link,
// and nothing found in the low-integrity application data is loaded or started.
class CUnInstallDlg;

// Stage 1: the agent's "319" folders where detection found them, each after
// its components were unregistered, then the agent's shortcuts.
void RemoveAgentFolders(CUnInstallDlg* dlg);
// Stage 2: the brand folders where detection found suite content, emptied but
// kept (nested brand folders too); in the download cache's "CONFLICT.n"
// folders, which hold every vendor's controls, only the suite's component
// files and "CONFLICT.n\ZENQO" go, and the folder only when it is then empty.
void RemoveProductFolders(CUnInstallDlg* dlg);
// The recorder-player's shortcut, program and (empty) start folder, from the
// removal's snapshot once it is taken, each only below a folder of the suite
// and never queued for the restart; then the authoring tools' uninstallers.
void RemoveRecorderPlaybackFiles(CUnInstallDlg* dlg);
// Stage 3: every brand folder in every location that exists, removed whole,
// and the known component files around them. An install location's parent
// goes whole, and its grandparent loses the suite's component files, only
// when each one's path holds the brand word as a word (NameHoldsBrandWord).
void RemoveSuiteFolders(CUnInstallDlg* dlg);
