/*
 * Picks the run mode from the command line's first slash and finds the pre-selection switches by
 * plain substring search.
 */
#include "shell/RunMode.h"
#include <wchar.h>

RunMode ParseRunMode(const wchar_t* commandLine)
{
    if (!commandLine)
        return RunNormal;
    const wchar_t* slash = wcschr(commandLine, L'/');
    if (!slash)
        return RunNormal;
    // For "/x /u" the result is RunNormal, as the later slash is not examined. A slash at the very
    // end yields the terminator and takes the default.
    switch (slash[1]) {
    case L'R':
    case L'r':
        return RunRegisterEntry;
    case L'U':
    case L'u':
        return RunChecked;
    case L'D':
    case L'd':
        return RunDeleteAfterExit;
    default:
        return RunNormal;
    }
}

BOOL HasProductPreselection(const wchar_t* commandLine)
{
    if (!commandLine)
        return FALSE;
    static const wchar_t* const kSwitches[] = {L"v_meet", L"v_ra", L"v_smt"};
    for (unsigned i = 0; i < sizeof(kSwitches) / sizeof(kSwitches[0]); ++i) {
        if (wcsstr(commandLine, kSwitches[i]))
            return TRUE;
    }
    return FALSE;
}
