// Holds a file open without any sharing, as a running program holds its files.
//   filelocker.exe <file> <ready-event> [seconds]
// Signals the named event once the file is open, then keeps it open until the
// process is ended or the time is up (120 s by default).
#include <windows.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, argv[2]);
    if (ready)
        SetEvent(ready);
    DWORD seconds = argc > 3 ? wcstoul(argv[3], NULL, 10) : 120;
    Sleep(seconds * 1000);
    CloseHandle(file);
    return 0;
}
