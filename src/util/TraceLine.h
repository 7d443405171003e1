#pragma once
// Builder of one trace line on the stack of the code that traces. Appends are
// cut silently at 512 bytes; the zero-filled buffer keeps the line terminated.
#include <windows.h>
#include "util/TraceLibrary.h"

// The source place named by the request service's failure lines.
extern const char kTraceSourcePath[];   // ".\util\unurl"

class TraceLine {
public:
    enum { kCapacity = 513, kNumberScratch = 80 };

    TraceLine();

    TraceLine& Append(const char* text);
    // Decimal, or hexadecimal (two's-complement digits) when the hex-next flag
    // is set; the flag is cleared after every number.
    TraceLine& AppendNumber(long value);
    // "0x" and the value in lower-case hexadecimal without leading zeros.
    TraceLine& AppendPointer(const void* value);
    // The URL up to its query ("?" and what follows are left out: the query
    // carries credentials and tokens).
    TraceLine& AppendUrlWithoutQuery(const char* url);
    // A URL or host name without its query and without any "user:password@"
    // in front of the host.
    TraceLine& AppendSiteWithoutSecrets(const char* url);
    // " at file .\util\unurl, line " and the line number.
    TraceLine& AppendPlace(int line);

    void SetHexNext() { hexNext = TRUE; }
    const char* Text() const { return buffer; }
    int Used() const { return used; }

    void Write(DWORD level) const { TraceText(level, buffer); }

private:
    TraceLine& AppendBytes(const char* text, int count);

    char buffer[kCapacity];
    int capacity;
    int used;
    BOOL hexNext;
};

// Appends the place of the line where a failure was noticed.
#define TRACE_PLACE() AppendPlace(__LINE__)
