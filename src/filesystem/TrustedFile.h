#pragma once
// The one check before a file is loaded or started for (un)registration.
// Folders that any signed-in user may write to (C:\ZENQO, ProgramData) can
// hold files planted there; the uninstaller runs elevated, so it runs only
// files that an administrator, the system or the running user put in place,
// and holds them so that they cannot be swapped before they run.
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

// The owner decision of Acquire: 1 when owner is Administrators, SYSTEM,
// TrustedInstaller or runningUser (which may be NULL when it is unknown).
// 0 for a missing or invalid owner and for everyone else.
BOOL IsTrustedFileOwner(PSID owner, PSID runningUser);
