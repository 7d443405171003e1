#include "suitedata/BrandWord.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"

namespace {

const int kBrandWordChars = ArraySize(kBrandWord) - 1;

wchar_t LowerAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

BOOL IsLetter(wchar_t c)
{
    return IsCharAlphaW(c);
}

BOOL BrandWordAt(const wchar_t* text)
{
    for (int i = 0; i < kBrandWordChars; ++i) {
        if (LowerAscii(text[i]) != LowerAscii(kBrandWord[i]))
            return FALSE;
    }
    return TRUE;
}

BOOL IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Tests the components of path, all of them or all but the last.
BOOL ComponentsHoldBrandWord(const wchar_t* path, BOOL lastCounts)
{
    if (!path)
        return FALSE;
    int length = BoundedLength(path, 32767);
    // A trailing separator ends the last component; it opens no empty one.
    while (length > 0 && IsSeparator(path[length - 1]))
        --length;
    int end = length;
    if (!lastCounts) {
        while (end > 0 && !IsSeparator(path[end - 1]))
            --end;
    }
    int start = 0;
    for (int i = 0; i <= end; ++i) {
        if (i < end && !IsSeparator(path[i]))
            continue;
        if (NameHoldsBrandWord(path + start, i - start))
            return TRUE;
        start = i + 1;
    }
    return FALSE;
}

} // namespace

BOOL NameHoldsBrandWord(const wchar_t* name, int length)
{
    if (!name)
        return FALSE;
    for (int at = 0; at + kBrandWordChars <= length; ++at) {
        if (!BrandWordAt(name + at))
            continue;
        BOOL letterBefore = at > 0 && IsLetter(name[at - 1]);
        BOOL letterAfter = at + kBrandWordChars < length && IsLetter(name[at + kBrandWordChars]);
        if (!letterBefore && !letterAfter)
            return TRUE;
    }
    return FALSE;
}

BOOL PathHoldsBrandWord(const wchar_t* path)
{
    return ComponentsHoldBrandWord(path, TRUE);
}

BOOL FolderAbovePathHoldsBrandWord(const wchar_t* path)
{
    return ComponentsHoldBrandWord(path, FALSE);
}
