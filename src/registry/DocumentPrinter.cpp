#include "registry/DocumentPrinter.h"
#include "registry/SpoolerBinding.h"
#include "shell/Platform.h"
#include "suitedata/DocumentPrinterNames.h"
#include "util/BoundedText.h"
#include "util/HeapBlock.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include <winspool.h>

// DeleteTcpIpPort sends this constant as the byte count of the structure, so a changed field or
// packing has to stop the build.
static_assert(sizeof(TcpIpDeletePortRequest) == kTcpIpDeletePortRequestBytes,
              "the Standard TCP/IP monitor expects 236 bytes");

namespace {

const int kNameChars = 260;
const int kMonitorChars = 260;
const int kDeviceChars = 512;
const wchar_t kLocalPortMonitor[] = L",XcvMonitor Local Port";
const wchar_t kTcpIpPortMonitor[] = L",XcvMonitor Standard TCP/IP Port";
const wchar_t kTcpIpMonitorDll[] = L"tcpmon.dll";
const wchar_t kX64Environment[] = L"Windows x64";
// An enumeration that grows between the size query and the read is asked again.
const int kEnumerationAttempts = 3;
// How long the default-printer broadcast waits for each window that answers.
const UINT kBroadcastTimeoutMs = 5000;

// The spooler's bound functions; NULL when the spooler is missing, and then
// every step here does nothing.
const SpoolerApi* Calls()
{
    return Spooler().Api();
}

class CPrinterHandle {
public:
    CPrinterHandle() : calls(NULL), handle(NULL) {}
    ~CPrinterHandle() { Close(); }
    BOOL Open(const wchar_t* name, ACCESS_MASK access)
    {
        Close();
        calls = Calls();
        if (!calls)
            return FALSE;
        PRINTER_DEFAULTSW defaults = {NULL, NULL, access};
        return calls->openPrinter(const_cast<LPWSTR>(name), &handle, access ? &defaults : NULL);
    }
    HANDLE Get() const { return handle; }
    void Close()
    {
        if (handle) {
            calls->closePrinter(handle);
            handle = NULL;
        }
    }
private:
    CPrinterHandle(const CPrinterHandle&);
    CPrinterHandle& operator=(const CPrinterHandle&);
    const SpoolerApi* calls;
    HANDLE handle;
};

// The two results must stay apart: no printers means that nothing uses a driver or port, whereas a
// failed read proves nothing.
enum ListResult {
    ListRead,       // entries in the block (count may be 0)
    ListFailed,
};

// Printers at level 2 with the two-call pattern. An empty list is a successful read.
ListResult ListPrinters(DWORD flags, CHeapBlock* block, DWORD* count)
{
    *count = 0;
    const SpoolerApi* calls = Calls();
    if (!calls)
        return ListFailed;
    for (int attempt = 0; attempt < kEnumerationAttempts; ++attempt) {
        DWORD needed = 0;
        DWORD returned = 0;
        if (calls->enumPrinters(flags, NULL, 2, NULL, 0, &needed, &returned) && needed == 0)
            return ListRead;
        if (needed == 0)
            return ListFailed;
        if (!block->Allocate(needed))
            return ListFailed;
        if (calls->enumPrinters(flags, NULL, 2, block->Get(), needed, &needed, &returned)) {
            *count = returned;
            return ListRead;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return ListFailed;
    }
    return ListFailed;
}

ListResult ListPorts(CHeapBlock* block, DWORD* count)
{
    *count = 0;
    const SpoolerApi* calls = Calls();
    if (!calls)
        return ListFailed;
    for (int attempt = 0; attempt < kEnumerationAttempts; ++attempt) {
        DWORD needed = 0;
        DWORD returned = 0;
        calls->enumPorts(NULL, 2, NULL, 0, &needed, &returned);
        if (needed == 0 || !block->Allocate(needed))
            return ListFailed;
        if (calls->enumPorts(NULL, 2, block->Get(), needed, &needed, &returned)) {
            *count = returned;
            return ListRead;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return ListFailed;
    }
    return ListFailed;
}

// The printer's level-2 or level-5 record, two-call pattern.
BYTE* ReadPrinterRecord(HANDLE printer, DWORD level, CHeapBlock* block)
{
    const SpoolerApi* calls = Calls();
    DWORD needed = 0;
    if (!calls)
        return NULL;
    calls->getPrinter(printer, level, NULL, 0, &needed);
    if (needed == 0 || !block->Allocate(needed))
        return NULL;
    if (!calls->getPrinter(printer, level, block->Get(), needed, &needed))
        return NULL;
    return block->Get();
}

// A missing name matches nothing, not even another missing one.
BOOL SameNameIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    return a && b && lstrcmpiW(a, b) == 0;
}

// ASCII capitals to small letters, character by character.
void LowercaseAscii(wchar_t* text)
{
    for (; *text; ++text) {
        if (*text >= L'A' && *text <= L'Z')
            *text = static_cast<wchar_t>(*text - L'A' + L'a');
    }
}

// Sends "DeletePort" to a port monitor's Xcv interface. Success needs both the
// call and the monitor's own status word.
BOOL SendDeletePort(const wchar_t* monitor, const BYTE* input, DWORD inputBytes)
{
    CPrinterHandle xcv;
    if (!xcv.Open(monitor, SERVER_ACCESS_ADMINISTER))
        return FALSE;
    DWORD needed = 0;
    DWORD status = ERROR_GEN_FAILURE;
    BOOL sent = Calls()->xcvData(xcv.Get(), L"DeletePort", const_cast<PBYTE>(input), inputBytes, NULL, 0, &needed,
                                 &status);
    return sent && status == ERROR_SUCCESS;
}

enum PrinterUse {
    UsesDriver,
    UsesPort,
};

// TRUE when a comma-separated port list (a pooled printer has several) holds
// the port, ignoring case.
BOOL PortListHolds(const wchar_t* ports, const wchar_t* portName)
{
    if (!ports)
        return FALSE;
    // For the list "COM10:,LPT1:" and the port "LPT1:" the first item has 6 characters against 5
    // and is passed over; the second has 5 and matches. Comparing lengths first keeps a port from
    // matching a longer name that begins alike. Spaces are not trimmed.
    int wanted = lstrlenW(portName);
    for (const wchar_t* item = ports;;) {
        const wchar_t* end = wcschr(item, L',');
        int length = end ? static_cast<int>(end - item) : lstrlenW(item);
        if (length == wanted
            && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, item, length, portName, wanted) == CSTR_EQUAL)
            return TRUE;
        if (!end)
            return FALSE;
        item = end + 1;
    }
}

// The spooler keys printers' drivers and ports without regard to case. A list
// that cannot be read counts as "in use": nothing is deleted on a guess.
BOOL NoPrinterUses(PrinterUse use, const wchar_t* name)
{
    CHeapBlock block;
    DWORD count = 0;
    // Connections to other machines' printers are checked along with the local ones. A missing
    // name is answered like a failed read.
    if (!name || ListPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, &block, &count) != ListRead)
        return FALSE;
    const PRINTER_INFO_2W* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.Get());
    for (DWORD i = 0; i < count; ++i) {
        if (use == UsesDriver ? SameNameIgnoringCase(printers[i].pDriverName, name)
                              : PortListHolds(printers[i].pPortName, name))
            return FALSE;
    }
    return TRUE;
}

} // namespace

PrinterFamily CurrentPrinterFamily()
{
    // Vista is asked first because it belongs to the NT family too and would otherwise get the
    // older treatment.
    if (IsVistaOrLater())
        return PrinterFamilyVista;
    return IsNtFamily() ? PrinterFamilyNt : PrinterFamily9x;
}

void RemoveDocumentPrinter(const wchar_t* printerName)
{
    RemoveDocumentPrinterOn(printerName, CurrentPrinterFamily());
}

void RemoveDocumentPrinterOn(const wchar_t* printerName, PrinterFamily family)
{
    if (!printerName || !printerName[0])
        return;
    const CSpoolerBinding& spooler = Spooler();
    if (!spooler.Api()) {
        wchar_t why[128];
        FormatOneArgument(why, ArraySize(why), RemovalRuleName(RuleSpoolerMissing), spooler.Missing());
        LogRemoval(ActionKept, KindPrinter, printerName, why);
        return;
    }
    CPrinterHandle printer;
    if (printer.Open(printerName, PRINTER_ALL_ACCESS)) {
        BOOL wasDefault = IsDocumentPrinterDefault(family);
        BOOL deleted = spooler.Api()->deletePrinter(printer.Get());
        DWORD error = GetLastError();
        printer.Close();
        if (deleted)
            LogRemoval(ActionRemoved, KindPrinter, printerName);
        else
            LogRemovalFailure(KindPrinter, printerName, error);
        // A printer that stayed is still the default: nothing to repair.
        if (deleted && wasDefault)
            ReplaceDefaultPrinter(printerName, family);
    }
    if (!NoPrinterUsesDriver(printerName))
        LogRemoval(ActionKept, KindDriver, printerName, RuleUsedByOtherPrinter);
    else if (DeleteDocumentPrinterDriver(printerName))
        LogRemoval(ActionRemoved, KindDriver, printerName);
    if (!NoPrinterUsesPort(kDocumentPrinterPort))
        LogRemoval(ActionKept, KindPort, kDocumentPrinterPort, RuleUsedByOtherPrinter);
    else if (DeletePrinterPort(kDocumentPrinterPort))
        LogRemoval(ActionRemoved, KindPort, kDocumentPrinterPort);
}

BOOL DeleteDocumentPrinterDriver(const wchar_t* driverName)
{
    const SpoolerApi* calls = Calls();
    if (!calls)
        return FALSE;
    const wchar_t* environments[] = {NULL, kX64Environment};
    int environmentCount = IsWow64() ? 2 : 1;
    BOOL anyDeleted = FALSE;
    for (int i = 0; i < environmentCount; ++i) {
        LPWSTR environment = const_cast<LPWSTR>(environments[i]);
        LPWSTR name = const_cast<LPWSTR>(driverName);
        BOOL deleted = calls->deletePrinterDriverEx(NULL, environment, name, DPD_DELETE_UNUSED_FILES, 0);
        // Some spoolers take no deletion flags at all; the driver still goes.
        if (!deleted && GetLastError() == ERROR_INVALID_PARAMETER)
            deleted = calls->deletePrinterDriverEx(NULL, environment, name, 0, 0);
        anyDeleted = anyDeleted || deleted;
    }
    return anyDeleted;
}

BOOL IsTcpIpMonitor(const wchar_t* monitorName)
{
    // "TCPMON.DLL" becomes "tcpmon.dll" and matches. A name too long for the buffer cannot be that
    // library, so FALSE is right for it.
    wchar_t lower[kMonitorChars];
    if (!monitorName || !BoundedCopy(lower, kMonitorChars, monitorName))
        return FALSE;
    LowercaseAscii(lower);
    return lstrcmpW(lower, kTcpIpMonitorDll) == 0;
}

BOOL DeletePrinterPort(const wchar_t* portName)
{
    wchar_t monitor[kMonitorChars] = L"";
    // A port whose monitor is unknown, unnamed or unreadable is tried as a local port.
    if (FindPortMonitor(portName, monitor, kMonitorChars) && monitor[0] && IsTcpIpMonitor(monitor))
        return DeleteTcpIpPort(portName);
    return DeleteLocalPort(portName);
}

BOOL FindPortMonitor(const wchar_t* portName, wchar_t* monitor, int capacity)
{
    // Cleared first, so the caller never reads an old name after FALSE. TRUE alone does not
    // promise a monitor name: the port's record may hold none, which is why DeletePrinterPort also
    // tests the first character.
    if (capacity > 0)
        monitor[0] = L'\0';
    wchar_t wanted[kNameChars];
    if (!portName || !BoundedCopy(wanted, kNameChars, portName))
        return FALSE;
    LowercaseAscii(wanted);
    CHeapBlock block;
    DWORD count = 0;
    if (ListPorts(&block, &count) != ListRead)
        return FALSE;
    const PORT_INFO_2W* ports = reinterpret_cast<const PORT_INFO_2W*>(block.Get());
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[kNameChars];
        if (!ports[i].pPortName || !BoundedCopy(name, kNameChars, ports[i].pPortName))
            continue;
        LowercaseAscii(name);
        if (lstrcmpW(name, wanted) == 0) {
            BoundedCopy(monitor, capacity, ports[i].pMonitorName ? ports[i].pMonitorName : L"");
            return TRUE;
        }
    }
    return FALSE;
}

BOOL DeleteLocalPort(const wchar_t* portName)
{
    if (!portName)
        return FALSE;
    // The monitor gets the name with its terminator, counted in bytes: "LPT1:" makes (5 + 1) * 2 =
    // 12.
    DWORD bytes = static_cast<DWORD>((lstrlenW(portName) + 1) * sizeof(wchar_t));
    return SendDeletePort(kLocalPortMonitor, reinterpret_cast<const BYTE*>(portName), bytes);
}

void BuildTcpIpDeleteRequest(const wchar_t* portName, TcpIpDeletePortRequest* request)
{
    // The whole structure is sent to the monitor, so fields not set below must be zero and not
    // leftovers from the stack.
    ZeroMemory(request, sizeof(*request));
    BoundedCopy(request->portName, ArraySize(request->portName), portName);
    request->version = 1;
}

BOOL DeleteTcpIpPort(const wchar_t* portName)
{
    if (!portName)
        return FALSE;
    TcpIpDeletePortRequest request;
    BuildTcpIpDeleteRequest(portName, &request);
    return SendDeletePort(kTcpIpPortMonitor, reinterpret_cast<const BYTE*>(&request), kTcpIpDeletePortRequestBytes);
}

void GetDefaultPrinterName(wchar_t* name, int capacity)
{
    wchar_t device[kDeviceChars] = L"";
    // The entry reads "name,driver,port", so "Office,winspool,LPT1:" is cut to "Office". With no
    // entry the fallback ",,," gives an empty name.
    GetProfileStringW(L"windows", L"device", L",,,", device, kDeviceChars);
    wchar_t* comma = wcschr(device, L',');
    if (comma)
        *comma = L'\0';
    BoundedCopy(name, capacity, device);
}

BOOL IsDocumentPrinterDefault(PrinterFamily family)
{
    // Vista and later pick a new default themselves.
    if (family == PrinterFamilyVista)
        return FALSE;
    wchar_t name[kDeviceChars];
    GetDefaultPrinterName(name, kDeviceChars);
    // This comparison is case-sensitive and uses the fixed default name, not the name handed to
    // RemoveDocumentPrinterOn.
    return lstrcmpW(name, kDocumentPrinterDefaultName) == 0;
}

BOOL GetFirstPrinterName(DWORD flags, const wchar_t* except, wchar_t* name, int capacity)
{
    if (capacity > 0)
        name[0] = L'\0';
    CHeapBlock block;
    DWORD count = 0;
    if (ListPrinters(flags, &block, &count) != ListRead)
        return FALSE;
    const PRINTER_INFO_2W* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.Get());
    for (DWORD i = 0; i < count; ++i) {
        const wchar_t* candidate = printers[i].pPrinterName;
        // A printer whose deletion waits for its jobs is still listed.
        if (!candidate || !candidate[0] || SameNameIgnoringCase(candidate, except))
            continue;
        // A name that does not fit is passed over for the next printer, and the buffer is cleared
        // again so that no part of it remains.
        if (BoundedCopy(name, capacity, candidate))
            return TRUE;
        name[0] = L'\0';
    }
    return FALSE;
}

BOOL MakeDefaultPrinter(const wchar_t* name, PrinterFamily family, SetPrinterCall setPrinter)
{
    CPrinterHandle printer;
    if (!name || !printer.Open(name, 0))
        return FALSE;
    CHeapBlock block;
    if (family != PrinterFamily9x) {
        const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(ReadPrinterRecord(printer.Get(), 2, &block));
        printer.Close();
        if (!info || !info->pPortName || !info->pPortName[0])
            return FALSE;
        wchar_t device[kDeviceChars];
        // A cut entry would name another printer or port: write it whole or not at all.
        if (!BoundedCopy(device, kDeviceChars, name) || !BoundedAppend(device, kDeviceChars, L",winspool,")
            || !BoundedAppend(device, kDeviceChars, info->pPortName))
            return FALSE;
        BOOL written = WriteProfileStringW(L"windows", L"device", device);
        // Synchronous, with a time limit per window that answers: an
        // asynchronous send refuses a message that carries a pointer.
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"windows"),
                            SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, &answer);
        return written;
    }
    PRINTER_INFO_5W* info = reinterpret_cast<PRINTER_INFO_5W*>(ReadPrinterRecord(printer.Get(), 5, &block));
    if (!info)
        return FALSE;
    info->Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    return (setPrinter ? setPrinter : Calls()->setPrinter)(printer.Get(), 5, reinterpret_cast<LPBYTE>(info), 0);
}

BOOL ReplaceDefaultPrinter(const wchar_t* removed, PrinterFamily family,
                           FirstPrinterCall firstPrinter, MakeDefaultCall makeDefault)
{
    if (!firstPrinter)
        firstPrinter = GetFirstPrinterName;
    if (!makeDefault)
        makeDefault = MakeDefaultPrinter;
    wchar_t name[kNameChars];
    // Network connections are preferred to local printers. The first printer found settles the
    // matter: if it cannot be made the default, the result is FALSE and no other is tried.
    if (firstPrinter(PRINTER_ENUM_CONNECTIONS, removed, name, kNameChars) && name[0])
        return makeDefault(name, family, NULL);
    if (firstPrinter(PRINTER_ENUM_LOCAL, removed, name, kNameChars) && name[0])
        return makeDefault(name, family, NULL);
    return FALSE;
}

BOOL NoPrinterUsesDriver(const wchar_t* driverName)
{
    // FALSE can also mean that the printers could not be listed, so callers must read it as "do
    // not delete" and not as proof of a user.
    return NoPrinterUses(UsesDriver, driverName);
}

BOOL NoPrinterUsesPort(const wchar_t* portName)
{
    // A pooled printer counts as a user if the port is one of several in its list.
    return NoPrinterUses(UsesPort, portName);
}
