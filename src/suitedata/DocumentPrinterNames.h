#pragma once
// The names of the suite's virtual document printer and of the spooler objects
// that come with it. The printer's own name (also its driver's) is string 1049.
#include <windows.h>

// The port the printer prints to.
extern const wchar_t kDocumentPrinterPort[];
// The name the default printer is compared with before Windows Vista.
extern const wchar_t kDocumentPrinterDefaultName[];
