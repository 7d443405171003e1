// Loads "qxdep.dll" by name, as a library loaded later may load a companion,
// once during static initialisation (as the program's trace library is
// loaded at start-up) and once from main, and prints what each load found:
//   "static=<0|1> main=<0|1> limited=<0|1>"
// limited: LimitLibrarySearchToSystemFolder says the search is limited.
//   searchprobe.exe --beside   prints "beside=<0|1>": whether a load that asks
//                              for the program's own folder and the system
//                              folder finds the library
//                              (that the planted one is where it would be found)
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "shell/ProcessHardening.h"

namespace {

BOOL LoadsByName()
{
    HMODULE module = LoadLibraryW(L"qxdep.dll");
    if (module)
        FreeLibrary(module);
    return module != NULL;
}

// Made with the other static objects of the program, after the hardening's own.
struct CStaticLoad {
    CStaticLoad() : loaded(LoadsByName()) {}
    BOOL loaded;
};

CStaticLoad g_staticLoad;

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && wcscmp(argv[1], L"--beside") == 0) {
        HMODULE module =
            LoadLibraryExW(L"qxdep.dll", NULL, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        printf("beside=%d\n", module != NULL);
        return 0;
    }
    BOOL mainLoad = LoadsByName();
    printf("static=%d main=%d limited=%d\n", g_staticLoad.loaded ? 1 : 0, mainLoad ? 1 : 0,
           LimitLibrarySearchToSystemFolder() ? 1 : 0);
    return 0;
}
