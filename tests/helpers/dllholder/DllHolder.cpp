// Holds a DLL loaded, as a browser holds its plug-in: the file is mapped as an
// image, which is how Windows locks a DLL in use.
//   dllholder.exe <dll> <ready-event> [seconds]
// Signals the named event once the DLL is loaded, then keeps it until the
// process is ended or the time is up (120 s by default).
#include <windows.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    HMODULE module = LoadLibraryW(argv[1]);
    if (!module)
        return 3;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, argv[2]);
    if (ready)
        SetEvent(ready);
    DWORD seconds = argc > 3 ? wcstoul(argv[3], NULL, 10) : 120;
    Sleep(seconds * 1000);
    FreeLibrary(module);
    return 0;
}
