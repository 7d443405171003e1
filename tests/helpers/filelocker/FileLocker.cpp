// Holds a file open without any sharing, as a running program holds its files.
//   filelocker.exe <file> <ready-event> [seconds]
// Signals the named event once the file is open, then keeps it open until the
// process is ended or the time is up (120 s by default). A folder is held the
// same way: nothing else can open, list or rename it meanwhile.
#include <windows.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    DWORD attributes = GetFileAttributesW(argv[1]);
    BOOL folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    HANDLE file = folder ? CreateFileW(argv[1], FILE_LIST_DIRECTORY, 0, NULL, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, NULL)
                         : CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, NULL);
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
