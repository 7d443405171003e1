#pragma once
// Registry deletion primitives; CUnInstallDlg::DeleteRegTree and
// CUnInstallDlg::EmptyRegKey are declared with the dialog object.
#include <windows.h>

// Deletes value valueName of HKLM\subKey in the 32-bit view, then in the
// 64-bit view, then of HKCU\subKey. Errors are ignored.
void DeleteRegValueAllViews(const wchar_t* subKey, const wchar_t* valueName);
