#include "remoteaccess/AgentShutdown.h"
#include "wizard/UnInstallDlg.h"

void StopRemoteAccessAgent(CUnInstallDlg* dlg)
{
}
