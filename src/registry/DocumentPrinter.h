#pragma once
// The suite's virtual document printer with its driver and port.
void RemoveDocumentPrinter(const wchar_t* printerName);
