/*
 * Holds the document printer's port name and default-printer comparison name.
 */
#include "suitedata/DocumentPrinterNames.h"

const wchar_t kDocumentPrinterPort[] = L"Zenqo Document Loader Port";
const wchar_t kDocumentPrinterDefaultName[] = L"Zenqo Document Loader";
