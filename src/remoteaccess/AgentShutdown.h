#pragma once
// Stage 0: tells the remote-access agent to exit, stops and deletes its
// services, withdraws its host registration and waits for its processes.
class CUnInstallDlg;

void StopRemoteAccessAgent(CUnInstallDlg* dlg);
