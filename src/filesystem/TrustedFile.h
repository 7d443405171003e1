#pragma once
// The one check before a file is loaded or started for (un)registration.
#include <windows.h>

class CTrustedFile {
public:
    CTrustedFile();
    ~CTrustedFile();

    // TRUE when path may be loaded or started: it is no link and is owned by
    // Administrators, SYSTEM, TrustedInstaller or the running user. The file is
    // then held open without write or delete sharing until Release() or the
    // destructor, so that it cannot be swapped before the load or start is done.
    // FALSE: the file must not run; the caller deletes (or queues) it instead.
    BOOL Acquire(const wchar_t* path);
    void Release();

private:
    CTrustedFile(const CTrustedFile&);
    CTrustedFile& operator=(const CTrustedFile&);

    HANDLE file;
};
