// Loads the trace library the way the program does and prints what happened:
// "<LoadTraceLibrary result> <1 when QXTRAC32.DLL is in the process, else 0>
// <where it was loaded from: place, copy or ->", once after loading, and
// "0 <1 when QXTRAC32.DLL is still in the process, else 0>" after unloading.
//   traceprobe.exe [--not-split [--folder-others-may-change | --file-others-may-change]]
// With --not-split the trust check sees a token that is not split (Wine's own
// always is); the others let Authenticated Users change the probe's folder or
// the library beside it, which Wine cannot show either.
#include <windows.h>
#include <stdio.h>
#include <memory>
#include <string>
#include "SuppliedTrust.h"
#include "util/TraceLibrary.h"

int wmain(int argc, wchar_t** argv)
{
    std::unique_ptr<qxtest::SuppliedTrust> supplied;
    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, program, MAX_PATH);
    std::wstring folder(program, wcsrchr(program, L'\\'));
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (argument == L"--not-split")
            supplied.reset(new qxtest::SuppliedTrust(qxtest::SuppliedTrust::TokenNotSplit));
        else if (supplied && argument == L"--folder-others-may-change")
            supplied->OthersMayChange(folder);
        else if (supplied && argument == L"--file-others-may-change")
            supplied->OthersMayChange(folder + L"\\QXTRAC32.DLL");
    }
    BOOL bound = LoadTraceLibrary();
    HMODULE library = GetModuleHandleW(L"QXTRAC32.DLL");
    wchar_t loaded[MAX_PATH] = L"";
    if (library)
        GetModuleFileNameW(library, loaded, MAX_PATH);
    const char* place = !library ? "-" : _wcsnicmp(loaded, folder.c_str(), folder.size()) == 0 ? "place" : "copy";
    printf("%d %d %s\n", bound ? 1 : 0, library ? 1 : 0, place);
    UnloadTraceLibrary();
    printf("%d %d\n", 0, GetModuleHandleW(L"QXTRAC32.DLL") ? 1 : 0);
    if (library && strcmp(place, "copy") == 0)
        printf("copy %s\n", GetFileAttributesW(loaded) == INVALID_FILE_ATTRIBUTES ? "gone" : "stays");
    return 0;
}
