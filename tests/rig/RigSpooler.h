#pragma once
// Spooler objects made and inspected for real, for the printer part of the rig
// and for the tests of the printer removal.
#include <string>

namespace rig {

// The suite's printer, its driver and its port, as the suite's installer names them.
extern const wchar_t kDocumentPrinter[];
extern const wchar_t kDocumentPrinterPort[];
// The canaries of the printer part: another vendor's driver and two printers
// on it, one on FILE: and one on LPT1:.
extern const wchar_t kCanaryDriver[];
extern const wchar_t kCanaryPrinterA[];
extern const wchar_t kCanaryPrinterB[];

// A driver (files of Wine's own printer driver) for environment ("" = this
// system's own, else e.g. "Windows x64").
bool AddDriver(const std::wstring& name, const std::wstring& environment = L"");
// A port through the Local Port monitor's "AddPort"; one that exists already is fine.
bool AddLocalPort(const std::wstring& name);
bool AddPrinterOn(const std::wstring& name, const std::wstring& port, const std::wstring& driver);

bool PrinterExists(const std::wstring& name);
bool DriverExists(const std::wstring& name, const std::wstring& environment = L"");
bool PortExists(const std::wstring& name);

void DeletePrinterIfPresent(const std::wstring& name);
void DeleteDriverIfPresent(const std::wstring& name, const std::wstring& environment = L"");
void DeletePortIfPresent(const std::wstring& name);

// win.ini [windows] "device" ("" when absent), and setting it.
std::wstring DefaultPrinterDevice();
bool SetDefaultPrinterDevice(const std::wstring& device);
// The printers in the spooler's order for these enumeration flags.
std::wstring FirstPrinterListed(unsigned long flags);
// The port the spooler records for a printer.
std::wstring PortOfPrinter(const std::wstring& name);

} // namespace rig
