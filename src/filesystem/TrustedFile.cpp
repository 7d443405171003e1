#include "filesystem/TrustedFile.h"
#include "filesystem/LoadScope.h"

CTrustedFile::CTrustedFile() : file(INVALID_HANDLE_VALUE)
{
}

CTrustedFile::~CTrustedFile()
{
    Release();
}

BOOL CTrustedFile::Acquire(const wchar_t* path)
{
    Release();
    // Folders whose files no one may run refuse every file.
    if (!path || !*path || IsLoadingSuspended())
        return FALSE;
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    return file != INVALID_HANDLE_VALUE;
}

void CTrustedFile::Release()
{
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
}
