/*
 * Looks up two kernel32 file-information functions by name on each call and forwards the
 * arguments. One helper serves both, because they are called with the same signature.
 */
#include "util/FileHandleInfo.h"

namespace {

typedef BOOL(WINAPI* FileInfoByHandleFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

BOOL CallKernel(const char* name, HANDLE handle, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD bytes)
{
    // kernel32 is already loaded in a Windows process; this handle adds no reference, so nothing
    // has to be freed.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FileInfoByHandleFn call = kernel ? reinterpret_cast<FileInfoByHandleFn>(GetProcAddress(kernel, name)) : NULL;
    if (!call) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return call(handle, infoClass, info, bytes);
}

} // namespace

BOOL QueryFileInfoByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD bytes)
{
    return CallKernel("GetFileInformationByHandleEx", handle, infoClass, info, bytes);
}

BOOL SetFileInfoByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD bytes)
{
    return CallKernel("SetFileInformationByHandle", handle, infoClass, info, bytes);
}
