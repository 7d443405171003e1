/*
 * Converts wide text to the ANSI code page and reports failure rather than return an
 * approximation.
 */
#include "util/AnsiText.h"

AnsiConversion AnsiConversionFor(UINT codePage)
{
    AnsiConversion conversion;
    BOOL utf = codePage == CP_UTF8 || codePage == CP_UTF7;
    conversion.flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
    conversion.askUsedDefault = !utf;
    return conversion;
}

BOOL ToExactAnsi(const wchar_t* text, char* out, int capacity)
{
    if (!text || !out || capacity <= 0)
        return FALSE;
    // GetACP gives the actual code page number; CP_ACP itself would not compare equal to CP_UTF8.
    AnsiConversion conversion = AnsiConversionFor(GetACP());
    BOOL usedDefault = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, conversion.flags, text, -1, out, capacity, NULL,
                                    conversion.askUsedDefault ? &usedDefault : NULL);
    // Zero bytes also covers a buffer that is too short; out is emptied so no partial name
    // remains.
    if (bytes <= 0 || usedDefault) {
        out[0] = '\0';
        return FALSE;
    }
    return TRUE;
}
