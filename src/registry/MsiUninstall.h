#pragma once
// What the installer-driven uninstall asks Windows Installer to remove.
#include <windows.h>

// 1 when the machine's own stores relate product (braced) to upgradeCode
// (braced): the classes store that Windows Installer writes for every
// machine-wide product, or the installation data's store. The related-products
// enumeration also reads the user's own upgrade codes, which any program of
// the user can write: a value planted there would name another vendor's
// product, and the elevated removal would take it.
BOOL IsRelatedMachineWide(const wchar_t* upgradeCode, const wchar_t* product);

// The related-products enumeration (MsiEnumRelatedProductsW's form). Tests
// replace it to name products as Windows does from the user's upgrade codes,
// which Wine never reads; NULL puts Windows Installer's own back. Returns the
// one used until now, NULL for Windows Installer's.
typedef UINT(WINAPI* RelatedProductsQuery)(LPCWSTR upgradeCode, DWORD reserved, DWORD index, LPWSTR product);
RelatedProductsQuery ReplaceRelatedProductsQuery(RelatedProductsQuery query);
