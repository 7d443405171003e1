// Watches a file and a service and records, when the file disappears, whether
// the service was still there at that moment.
//   raorderwatch.exe <file> <service> <ready-event> [seconds]
// Signals the named event once it has seen both present, then polls until the
// file is gone or the time is up (60 s by default). The call it records is
// "file-gone-after-service" or "file-gone-before-service".
//
// Each poll looks at the file first and at the service second. A removal that
// deletes the service and then the file can therefore never be seen as "file
// gone, service present"; one that deletes the file first always is.
#include <windows.h>
#include <stdlib.h>
#include "../common/CallRecorder.h"

static BOOL FileThere(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

static BOOL ServiceThere(SC_HANDLE manager, const wchar_t* name)
{
    SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
    if (service) {
        CloseServiceHandle(service);
        return TRUE;
    }
    return GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    DWORD seconds = argc > 4 ? wcstoul(argv[4], NULL, 10) : 60;
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager)
        return 3;
    if (!FileThere(argv[1]) || !ServiceThere(manager, argv[2])) {
        CloseServiceHandle(manager);
        return 4;
    }
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, argv[3]);
    if (ready)
        SetEvent(ready);
    int result = 5;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < seconds * 1000) {
        if (!FileThere(argv[1])) {
            BOOL serviceThere = ServiceThere(manager, argv[2]);
            RecordCall(serviceThere ? L"file-gone-before-service" : L"file-gone-after-service", NULL);
            result = 0;
            break;
        }
        Sleep(1);
    }
    CloseServiceHandle(manager);
    if (ready)
        CloseHandle(ready);
    return result;
}
