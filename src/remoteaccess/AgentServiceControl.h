#pragma once
// Service-manager steps of the agent's shutdown (NT family).
#include <windows.h>

// TRUE when the service manager opens with all access and the service opens
// with DELETE access: the service is installed and may be removed.
BOOL CanRemoveService(const wchar_t* serviceName);

// Starts "net stop <serviceName>" hidden, without waiting, with "net" named by
// its full path in the system folder. Nothing starts when the command line
// does not fit or has no exact narrow form.
void StartNetStop(const wchar_t* serviceName);

// Sends the service the stop control, with the right to stop it (the outcome
// is ignored); deletes the service, with the right to delete it (the outcome
// is logged). FALSE when the manager or the service cannot be opened.
BOOL SendServiceStop(const wchar_t* serviceName);
BOOL DeleteServiceByName(const wchar_t* serviceName);

// Both, in that order; FALSE when the stop found no service to send it to.
BOOL StopAndDeleteService(const wchar_t* serviceName);
