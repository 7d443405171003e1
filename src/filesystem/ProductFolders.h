#pragma once
// The product folders of stages 1 to 3: the agent's folders, the suite's
// folders where detection found suite content, and every suite folder in
// every location that exists.
class CUnInstallDlg;

void RemoveAgentFolders(CUnInstallDlg* dlg);
void RemoveProductFolders(CUnInstallDlg* dlg);
void RemoveRecorderPlaybackFiles(CUnInstallDlg* dlg);
void RemoveSuiteFolders(CUnInstallDlg* dlg);
