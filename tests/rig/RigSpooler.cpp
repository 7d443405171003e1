/*
 * Adds, looks up and deletes printers, drivers and ports through the Windows spooler, and reads
 * and writes the default printer entry. A printer can only be added once its port and driver
 * exist, so the order is port and driver, then printer, and the reverse for removal. Ports go
 * through the port monitor's command channel, the rest through ordinary spooler calls. Listings
 * are fetched by asking for the size first and then filling a buffer. The delete functions report
 * nothing, so a caller that needs certainty has to look the object up afterwards.
 */
#include "RigSpooler.h"
#include <windows.h>
#include <winspool.h>
#include <vector>

namespace rig {

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to this file.
const wchar_t kDocumentPrinter[] = L"Zenqo Document Loader";
const wchar_t kDocumentPrinterPort[] = L"Zenqo Document Loader Port";

namespace {

// The spooler's structures take non-const pointers. The result points into text's own buffer, so
// text must outlive the call that uses it.
LPWSTR Mutable(const std::wstring& text)
{
    return const_cast<LPWSTR>(text.c_str());
}

LPWSTR EnvironmentOrNull(const std::wstring& environment)
{
    return environment.empty() ? NULL : Mutable(environment);
}

// The return value only says that the command reached the monitor; the monitor's own result is in
// status, so a caller that cares must check both.
bool XcvPortCommand(const wchar_t* command, const std::wstring& port, DWORD* status)
{
    HANDLE xcv = NULL;
    PRINTER_DEFAULTSW defaults = {NULL, NULL, SERVER_ACCESS_ADMINISTER};
    if (!OpenPrinterW(const_cast<LPWSTR>(L",XcvMonitor Local Port"), &xcv, &defaults))
        return false;
    DWORD needed = 0;
    // The size is in bytes and includes the terminator: "LPT1:" has 5 characters, so 12 bytes are
    // sent.
    BOOL sent = XcvDataW(xcv, command, reinterpret_cast<PBYTE>(Mutable(port)),
                         static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)), NULL, 0, &needed, status);
    ClosePrinter(xcv);
    return sent != FALSE;
}

std::vector<BYTE> Enumerate(DWORD flags, DWORD* count)
{
    DWORD needed = 0;
    *count = 0;
    // With no buffer this call only finds the size needed.
    EnumPrintersW(flags, NULL, 2, NULL, 0, &needed, count);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!needed || !EnumPrintersW(flags, NULL, 2, block.data(), needed, &needed, count))
        *count = 0;
    // The string pointers in the entries point into this block, so callers must keep it alive
    // while they read them.
    return block;
}

// TRUE when a level-1 listing (whose entries start with their name) holds name, ignoring case.
template <typename Enumerate>
bool Lists(const std::wstring& name, Enumerate enumerate)
{
    DWORD needed = 0;
    DWORD count = 0;
    enumerate(NULL, 0, &needed, &count);
    // A size of zero means that there is nothing to list, or that the query failed; both count as
    // not found.
    if (!needed)
        return false;
    std::vector<BYTE> block(needed);
    if (!enumerate(block.data(), needed, &needed, &count))
        return false;
    // DRIVER_INFO_1W and PORT_INFO_1W are both a single name pointer.
    const LPWSTR* names = reinterpret_cast<const LPWSTR*>(block.data());
    for (DWORD i = 0; i < count; ++i) {
        if (names[i] && lstrcmpiW(names[i], name.c_str()) == 0)
            return true;
    }
    return false;
}

} // namespace

bool AddDriver(const std::wstring& name, const std::wstring& environment)
{
    DRIVER_INFO_3W info;
    ZeroMemory(&info, sizeof(info));
    info.cVersion = 3;
    info.pName = Mutable(name);
    info.pEnvironment = EnvironmentOrNull(environment);
    info.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
    info.pDataFile = const_cast<LPWSTR>(L"wineps.drv");
    info.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
    return AddPrinterDriverExW(NULL, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES) != FALSE;
}

bool AddLocalPort(const std::wstring& name)
{
    DWORD status = 0;
    // status is read only after the command was delivered; before that it still holds the initial
    // 0, which equals ERROR_SUCCESS.
    return XcvPortCommand(L"AddPort", name, &status) && (status == ERROR_SUCCESS || status == ERROR_ALREADY_EXISTS);
}

bool AddPrinterOn(const std::wstring& name, const std::wstring& port, const std::wstring& driver)
{
    PRINTER_INFO_2W info;
    ZeroMemory(&info, sizeof(info));
    info.pPrinterName = Mutable(name);
    info.pPortName = Mutable(port);
    info.pDriverName = Mutable(driver);
    info.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    HANDLE printer = AddPrinterW(NULL, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer)
        return false;
    ClosePrinter(printer);
    return true;
}

bool PrinterExists(const std::wstring& name)
{
    HANDLE printer = NULL;
    // A printer that can't be opened for whatever reason counts as absent.
    if (!OpenPrinterW(Mutable(name), &printer, NULL))
        return false;
    ClosePrinter(printer);
    return true;
}

bool DriverExists(const std::wstring& name, const std::wstring& environment)
{
    return Lists(name, [&](BYTE* block, DWORD bytes, DWORD* needed, DWORD* count) {
        return EnumPrinterDriversW(NULL, EnvironmentOrNull(environment), 1, block, bytes, needed, count);
    });
}

bool PortExists(const std::wstring& name)
{
    return Lists(name, [](BYTE* block, DWORD bytes, DWORD* needed, DWORD* count) {
        return EnumPortsW(NULL, 1, block, bytes, needed, count);
    });
}

void DeletePrinterIfPresent(const std::wstring& name)
{
    HANDLE printer = NULL;
    // Deleting needs administrative access to the printer, which the default access of a plain
    // open does not include.
    PRINTER_DEFAULTSW defaults = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(Mutable(name), &printer, &defaults))
        return;
    DeletePrinter(printer);
    // DeletePrinter does not close the handle, so it is closed here whether or not the deletion
    // worked.
    ClosePrinter(printer);
}

void DeleteDriverIfPresent(const std::wstring& name, const std::wstring& environment)
{
    // With delete flag 0 the driver is unregistered but its files stay on disk. The call fails
    // while a printer still uses the driver, and that result is dropped.
    DeletePrinterDriverExW(NULL, EnvironmentOrNull(environment), Mutable(name), 0, 0);
}

void DeletePortIfPresent(const std::wstring& name)
{
    DWORD status = 0;
    XcvPortCommand(L"DeletePort", name, &status);
}

std::wstring DefaultPrinterDevice()
{
    wchar_t device[512] = L"";
    // A value longer than 511 characters is cut to fit the buffer.
    GetProfileStringW(L"windows", L"device", L"", device, 512);
    return device;
}

bool SetDefaultPrinterDevice(const std::wstring& device)
{
    // NULL deletes the entry instead of storing an empty one, so an "" from DefaultPrinterDevice
    // can be passed back to restore the absent state.
    return WriteProfileStringW(L"windows", L"device", device.empty() ? NULL : device.c_str()) != FALSE;
}

std::wstring FirstPrinterListed(unsigned long flags)
{
    DWORD count = 0;
    std::vector<BYTE> block = Enumerate(flags, &count);
    const PRINTER_INFO_2W* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    // The name is copied into the returned string before block is freed.
    return count && printers[0].pPrinterName ? printers[0].pPrinterName : L"";
}

std::wstring PortOfPrinter(const std::wstring& name)
{
    DWORD count = 0;
    std::vector<BYTE> block = Enumerate(PRINTER_ENUM_LOCAL, &count);
    const PRINTER_INFO_2W* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    for (DWORD i = 0; i < count; ++i) {
        // A printer without a port gives "", the same as a printer that is not found.
        if (printers[i].pPrinterName && lstrcmpiW(printers[i].pPrinterName, name.c_str()) == 0)
            return printers[i].pPortName ? printers[i].pPortName : L"";
    }
    return L"";
}

} // namespace rig
