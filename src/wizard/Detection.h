#pragma once
// Takes stock of where the suite's pieces live, when the main page opens.
#include <windows.h>

class CUnInstallDlg;

// Fills installLocations from the install records and classifies each folder.
void DetectInstalledProducts(CUnInstallDlg* dlg);

// The document-loader product is installed: stage 3 then keeps the document printer.
BOOL IsWdlInstalled();
