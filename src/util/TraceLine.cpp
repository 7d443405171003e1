/*
 * Assembles one text line in a fixed buffer. The appending methods all end in AppendBytes, which
 * cuts the text to the room left, and they return the object so that calls can be chained.
 */
#include "util/TraceLine.h"
#include <stdlib.h>
#include <string.h>

const char kTraceSourcePath[] = ".\\util\\unurl";

TraceLine::TraceLine() : capacity(kCapacity), used(0), hexNext(FALSE)
{
    ZeroMemory(buffer, sizeof(buffer));
}

TraceLine& TraceLine::AppendBytes(const char* text, int count)
{
    // One byte stays reserved for the terminator: with 510 of 513 bytes used, room is 2, so a
    // five-byte text adds two bytes; at 512 nothing more is added.
    int room = capacity - used - 1;
    if (count > room)
        count = room;
    if (count > 0) {
        memcpy(buffer + used, text, count);
        used += count;
    }
    return *this;
}

TraceLine& TraceLine::Append(const char* text)
{
    if (!text)
        return *this;
    return AppendBytes(text, static_cast<int>(strlen(text)));
}

TraceLine& TraceLine::AppendNumber(long value)
{
    char scratch[kNumberScratch];
    if (hexNext)
        _ultoa(static_cast<unsigned long>(value), scratch, 16);
    else
        _ltoa(value, scratch, 10);
    hexNext = FALSE;
    return Append(scratch);
}

TraceLine& TraceLine::AppendPointer(const void* value)
{
    Append("0x");
    SetHexNext();
    return AppendNumber(static_cast<long>(reinterpret_cast<UINT_PTR>(value)));
}

TraceLine& TraceLine::AppendUrlWithoutQuery(const char* url)
{
    if (!url)
        return *this;
    const char* query = strchr(url, '?');
    return AppendBytes(url, static_cast<int>(query ? query - url : strlen(url)));
}

TraceLine& TraceLine::AppendSiteWithoutSecrets(const char* url)
{
    if (!url)
        return *this;
    const char* end = strchr(url, '?');
    if (!end)
        end = url + strlen(url);
    // A "://" that first appears inside the query is no scheme, so the host then starts at the
    // beginning of the text.
    const char* scheme = strstr(url, "://");
    const char* host = scheme && scheme < end ? scheme + 3 : url;
    const char* hostEnd = host;
    while (hostEnd < end && *hostEnd != '/')
        ++hostEnd;
    const char* userInfoEnd = NULL;
    for (const char* c = host; c < hostEnd; ++c)
        if (*c == '@')
            userInfoEnd = c;
    if (!userInfoEnd)
        return AppendBytes(url, static_cast<int>(end - url));
    AppendBytes(url, static_cast<int>(host - url));
    return AppendBytes(userInfoEnd + 1, static_cast<int>(end - userInfoEnd - 1));
}

TraceLine& TraceLine::AppendPlace(int line)
{
    Append(" at file ");
    Append(kTraceSourcePath);
    Append(", line ");
    return AppendNumber(line);
}
