#pragma once
// Takes stock of where the suite's pieces live, when the main page opens: the
// install folders of the install records and the product locations that the
// location lookups find, each classified by what it holds.
#include <windows.h>

class CUnInstallDlg;

// Fills installLocations, the product location records
// (filesystem/ProductLocations.h) and possibly nbrPlayerFound. Reads only; a location that is missing changes nothing.
void DetectInstalledProducts(CUnInstallDlg* dlg);

// The derived answers the main page uses.
BOOL IsMeetingAppInstalled(CUnInstallDlg* dlg);
BOOL IsRemoteAccessInstalled(CUnInstallDlg* dlg);
BOOL IsSmtInstalled();

// The document-loader product is installed: stage 3 then keeps the document printer.
BOOL IsWdlInstalled();

// The classifier's modes (CUnInstallDlg::ClassifyProductLocation).
enum ClassifyMode {
    ClassifyVersionFolders = 0,     // the product version subfolders
    ClassifyHoldsFile = 1,          // does the folder directly hold a file
    ClassifySuiteFolders = 2,       // "Document Suite" and "Productivity Tools" subfolders
};
