#pragma once
// The suite's virtual document printer with its driver and port. Everything
// goes through the print spooler as registry/SpoolerBinding binds it (from the
// system folder; without it nothing is done and the removal log says why);
// ports through their monitors' "DeletePort".
#include <windows.h>

// Which default-printer repair a system needs: the 9x family marks a printer
// as the default in its own record, the NT family before Vista writes win.ini,
// Vista and later choose a new default themselves.
enum PrinterFamily {
    PrinterFamily9x,
    PrinterFamilyNt,
    PrinterFamilyVista,
};
PrinterFamily CurrentPrinterFamily();

// Deletes the printer, then its driver (same name) and its port when no other
// printer uses them. When the deleted printer was the default before Vista,
// the first printer connection, else the first local printer, becomes the default.
void RemoveDocumentPrinter(const wchar_t* printerName);
void RemoveDocumentPrinterOn(const wchar_t* printerName, PrinterFamily family);

// ---- the pieces, for the tests -----------------------------------------------

// Deletes a port through the monitor that holds it: the Standard TCP/IP
// monitor when the port's monitor is "tcpmon.dll" (any case), else the Local
// Port monitor (also when the port is not listed).
BOOL DeletePrinterPort(const wchar_t* portName);

// TRUE when a port of that name (ignoring ASCII case) is listed; monitor then
// holds its monitor's name ("" when it has none, cut to capacity).
BOOL FindPortMonitor(const wchar_t* portName, wchar_t* monitor, int capacity);

// TRUE when the monitor name calls for the Standard TCP/IP monitor.
BOOL IsTcpIpMonitor(const wchar_t* monitorName);

// Each TRUE only when the monitor accepted the "DeletePort" command and
// answered with status 0: a missing port is a failure.
BOOL DeleteLocalPort(const wchar_t* portName);
BOOL DeleteTcpIpPort(const wchar_t* portName);

// The Standard TCP/IP monitor's delete request: the port name (at most 63
// characters, zero-filled to 64), a reserved name of 49 zero characters, two
// bytes of padding, version 1 and a reserved zero.
struct TcpIpDeletePortRequest {
    WCHAR portName[64];
    WCHAR reservedName[49];
    DWORD version;
    DWORD reserved;
};
const DWORD kTcpIpDeletePortRequestBytes = 236;
void BuildTcpIpDeleteRequest(const wchar_t* portName, TcpIpDeletePortRequest* request);

// Before Vista: TRUE when win.ini's default printer is the document printer.
BOOL IsDocumentPrinterDefault(PrinterFamily family);
// The text of win.ini [windows] "device" before its first comma.
void GetDefaultPrinterName(wchar_t* name, int capacity);

// The first printer of an enumeration (PRINTER_ENUM_CONNECTIONS or
// PRINTER_ENUM_LOCAL) other than except (ignoring case); FALSE when none.
BOOL GetFirstPrinterName(DWORD flags, const wchar_t* except, wchar_t* name, int capacity);

// Makes a printer the default: on the NT family writes win.ini "device" as
// name + ",winspool," + its port and tells the running programs (a
// synchronous broadcast, 5 seconds at most per window that hangs); on the 9x
// family sets PRINTER_ATTRIBUTE_DEFAULT in its level-5 record with setPrinter
// (the spooler's SetPrinterW unless a test watches the call).
typedef BOOL (WINAPI* SetPrinterCall)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
BOOL MakeDefaultPrinter(const wchar_t* name, PrinterFamily family, SetPrinterCall setPrinter = NULL);

// After the default printer removed went: the first connection, else the
// first local printer, never removed itself. FALSE when none was made default.
// firstPrinter and makeDefault are the calls above unless a test watches them.
typedef BOOL (*FirstPrinterCall)(DWORD flags, const wchar_t* except, wchar_t* name, int capacity);
typedef BOOL (*MakeDefaultCall)(const wchar_t* name, PrinterFamily family, SetPrinterCall setPrinter);
BOOL ReplaceDefaultPrinter(const wchar_t* removed, PrinterFamily family,
                           FirstPrinterCall firstPrinter = NULL, MakeDefaultCall makeDefault = NULL);

// TRUE when no local printer or connection uses the driver (resp. port),
// names compared ignoring case. An enumeration that fails counts as "in use".
BOOL NoPrinterUsesDriver(const wchar_t* driverName);
BOOL NoPrinterUsesPort(const wchar_t* portName);

// Deletes the driver in this system's environment and, on 64-bit Windows, in
// "Windows x64" too. Where the spooler refuses DPD_DELETE_UNUSED_FILES as an
// invalid parameter the driver goes without it. TRUE when one deletion worked.
BOOL DeleteDocumentPrinterDriver(const wchar_t* driverName);
