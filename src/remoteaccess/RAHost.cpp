#include "remoteaccess/RAHost.h"

CRAHost* g_pRAHost = NULL;

CRAHost::CRAHost()
    : hostNumber(0),
      useSecure(0),
      pendingRequest(NULL),
      done(0),
      answerResult(0),
      pendingOperation(HostOpNone),
      statusRecords(NULL),
      statusCount(0),
      siteSchemeSecure(FALSE)
{
    siteUrl[0] = '\0';
    siteId[0] = '\0';
    sitePassword[0] = '\0';
    hostName[0] = '\0';
    hostPassword[0] = '\0';
    g_pRAHost = this;
}

CRAHost::~CRAHost()
{
    SecureZeroMemory(sitePassword, sizeof(sitePassword));
    SecureZeroMemory(hostPassword, sizeof(hostPassword));
    FreeStatusRecords(statusRecords);
    if (g_pRAHost == this)
        g_pRAHost = NULL;
}

void CRAHost::LoadStatusLog()
{
    statusCount = 0;
    statusRecords = AllocateStatusRecords();
    // Without the memory the log is neither loaded nor written this run.
    if (statusRecords)
        statusLog.Load(kStatusLogFileName, statusRecords, &statusCount);
}

void CRAHost::SaveStatusLog()
{
    if (statusRecords)
        statusLog.Save(statusRecords, statusCount);
    statusLog.Close();
}

void OnHostResponse(CUrlRequest* request, DWORD value, BYTE* data)
{
    if (data && value > 0)
        data[value] = 0;
    CRAHost* host = g_pRAHost;
    if (!host || !host->pendingRequest || host->pendingRequest != request)
        return;
    if (host->pendingOperation == HostOpUnregister) {
        // A failure comes without data and with its error code; a success
        // with an empty body without data and with length 0.
        host->answerResult = !data && value != 0 ? value : 0;
        host->pendingRequest = NULL;
        host->pendingOperation = HostOpNone;
        host->done = 1;
    }
}
