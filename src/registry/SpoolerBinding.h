#pragma once
// The print spooler's functions, bound at run time from winspool.drv in the
// system folder. winspool.drv is not among the libraries that Windows keeps
// as known DLLs: imported by the program, it would be looked for beside the
// program first, so that a copy of the program started from a user's
// Downloads folder would load whatever "winspool.drv" lies there.
#include <windows.h>
#include <winspool.h>

// The entry points the printer removal calls, in binding order.
struct SpoolerApi {
    BOOL (WINAPI* openPrinter)(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
    BOOL (WINAPI* closePrinter)(HANDLE printer);
    BOOL (WINAPI* deletePrinter)(HANDLE printer);
    BOOL (WINAPI* enumPrinters)(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                                LPDWORD returned);
    BOOL (WINAPI* enumPorts)(LPWSTR name, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed, LPDWORD returned);
    BOOL (WINAPI* getPrinter)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed);
    BOOL (WINAPI* setPrinter)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
    BOOL (WINAPI* deletePrinterDriverEx)(LPWSTR server, LPWSTR environment, LPWSTR driver, DWORD flags,
                                         DWORD version);
    BOOL (WINAPI* xcvData)(HANDLE xcv, PCWSTR command, PBYTE input, DWORD inputBytes, PBYTE output,
                           DWORD outputBytes, PDWORD needed, PDWORD status);
};

class CSpoolerBinding {
public:
    CSpoolerBinding();
    virtual ~CSpoolerBinding();     // frees the library it loaded

    // Loads fileName by its full path in the system folder and resolves every
    // entry point. FALSE, with nothing bound, when the library or an entry
    // point is missing; Missing() then names it.
    BOOL Bind(const wchar_t* fileName);
    // Binds these calls instead of a library's (a test's stand-ins).
    void Use(const SpoolerApi& calls);

    // NULL unless bound.
    const SpoolerApi* Api() const { return bound ? &api : NULL; }
    const wchar_t* Missing() const { return missing; }

private:
    CSpoolerBinding(const CSpoolerBinding&);
    CSpoolerBinding& operator=(const CSpoolerBinding&);

    HMODULE library;
    BOOL bound;
    SpoolerApi api;
    wchar_t missing[64];
};

// The program's binding of winspool.drv, made on the first call; it stays
// while the program runs. Its Api() is NULL when the spooler is missing.
const CSpoolerBinding& Spooler();

// Lets a test put another binding in the program's place; NULL restores it.
void ReplaceSpooler(const CSpoolerBinding* binding);
