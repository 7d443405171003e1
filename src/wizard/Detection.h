#pragma once
// Takes stock of where the suite's pieces live, when the main page opens.
class CUnInstallDlg;

// Fills installLocations from the install records and classifies each folder.
void DetectInstalledProducts(CUnInstallDlg* dlg);
