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

// Opens the service with the rights to stop and delete it, sends it the stop
// control and deletes it; both outcomes are ignored. FALSE when the manager
// or the service cannot be opened.
BOOL StopAndDeleteService(const wchar_t* serviceName);
