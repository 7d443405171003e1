#pragma once
// Folders whose files no one may run: while a CNoLoadScope lives, the trust
// check refuses every file, so the (un)registration doors load and start
// nothing and the files only go. Used where other users or low-integrity
// programs can write (other profiles, LocalLow), whatever the files' owners.
#include <windows.h>

class CNoLoadScope {
public:
    CNoLoadScope();
    ~CNoLoadScope();
private:
    CNoLoadScope(const CNoLoadScope&);
    CNoLoadScope& operator=(const CNoLoadScope&);
};

// TRUE while a CNoLoadScope lives (on the one UI thread of the removal).
BOOL IsLoadingSuspended();
