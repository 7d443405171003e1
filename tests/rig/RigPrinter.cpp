// Rig part "printer": the suite's virtual document printer installed for real
// through the spooler, with its driver (for this system's environment and for
// "Windows x64") and its port from the Local Port monitor; and canaries that
// must survive: a driver of another vendor with two printers on it, one on
// FILE: and one on LPT1:.
#include "RigParts.h"
#include "RigSpooler.h"
#include <windows.h>

namespace rig {

const wchar_t kCanaryDriver[] = L"Qx Canary Driver";
const wchar_t kCanaryPrinterA[] = L"Qx Canary Printer A";
const wchar_t kCanaryPrinterB[] = L"Qx Canary Printer B";

namespace {

const wchar_t kPart[] = L"printer";
const wchar_t kX64[] = L"Windows x64";

bool InstallPrinter()
{
    bool ok = AddDriver(kDocumentPrinter);
    ok = AddDriver(kDocumentPrinter, kX64) && ok;
    ok = AddLocalPort(kDocumentPrinterPort) && ok;
    ok = AddPrinterOn(kDocumentPrinter, kDocumentPrinterPort, kDocumentPrinter) && ok;
    ok = AddDriver(kCanaryDriver) && ok;
    ok = AddPrinterOn(kCanaryPrinterA, L"FILE:", kCanaryDriver) && ok;
    ok = AddPrinterOn(kCanaryPrinterB, L"LPT1:", kCanaryDriver) && ok;
    return ok;
}

void AddSpoolerTrace(std::vector<Trace>* traces, const std::wstring& what, bool present, bool canary = false)
{
    Trace trace = {kPart, what, present, canary};
    traces->push_back(trace);
}

void InventoryPrinter(std::vector<Trace>* traces)
{
    AddSpoolerTrace(traces, std::wstring(L"printer ") + kDocumentPrinter, PrinterExists(kDocumentPrinter));
    AddSpoolerTrace(traces, std::wstring(L"driver ") + kDocumentPrinter, DriverExists(kDocumentPrinter));
    AddSpoolerTrace(traces, std::wstring(L"driver ") + kDocumentPrinter + L" (" + kX64 + L")",
                    DriverExists(kDocumentPrinter, kX64));
    AddSpoolerTrace(traces, std::wstring(L"port ") + kDocumentPrinterPort, PortExists(kDocumentPrinterPort));
    AddSpoolerTrace(traces, std::wstring(L"driver ") + kCanaryDriver, DriverExists(kCanaryDriver), true);
    AddSpoolerTrace(traces, std::wstring(L"printer ") + kCanaryPrinterA, PrinterExists(kCanaryPrinterA), true);
    AddSpoolerTrace(traces, std::wstring(L"printer ") + kCanaryPrinterB, PrinterExists(kCanaryPrinterB), true);
}

} // namespace

extern const RigPart kPrinterPart = {kPart, InstallPrinter, InventoryPrinter};

} // namespace rig
