#pragma once
// GetFileInformationByHandleEx and SetFileInformationByHandle, bound at run
// time: systems before Vista lack them. Where a call is missing it fails with
// ERROR_CALL_NOT_IMPLEMENTED.
#include <windows.h>

BOOL QueryFileInfoByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD bytes);
BOOL SetFileInfoByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD bytes);
