#include "registry/DocumentPrinter.h"
#include <windows.h>

void RemoveDocumentPrinter(const wchar_t* printerName)
{
}
