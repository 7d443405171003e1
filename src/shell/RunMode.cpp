/*
 * Reads the command line by plain text search, without splitting it into arguments. The mode hangs
 * on the first slash alone, while the two switch tests scan the whole text independently of it.
 */
#include "shell/RunMode.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include <wchar.h>
#include <wctype.h>

RunMode ParseRunMode(const wchar_t* commandLine)
{
    if (!commandLine)
        return RunNormal;
    // The slash may stand anywhere: "v_ra /u" is a checked run, but "/quiet /u" is a normal one,
    // because "q" follows the first slash.
    const wchar_t* slash = wcschr(commandLine, L'/');
    if (!slash)
        return RunNormal;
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
    case L'?':
        return RunUsage;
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

BOOL HasDeploymentSwitch(const wchar_t* commandLine)
{
    if (!commandLine)
        return FALSE;
    static const wchar_t kSwitch[] = L"/quiet";
    const int chars = ArraySize(kSwitch) - 1;
    for (const wchar_t* at = commandLine; *at; ++at) {
        BOOL startsWord = at == commandLine || iswspace(at[-1]);
        // With fewer than 6 characters left there is no match, and the comparison below would read
        // past the text's end.
        if (!startsWord || BoundedLength(at, chars) < chars)
            continue;
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, at, chars, kSwitch, chars) == CSTR_EQUAL
            && (at[chars] == L'\0' || iswspace(at[chars])))
            return TRUE;
    }
    return FALSE;
}
