// The packed form of Windows Installer codes, and the suite's installer code
// tables in the counts, repetitions and forms that the registry clean-up walks.
#include <gtest/gtest.h>
#include "registry/PackedGuid.h"
#include "suitedata/InstallerCodes.h"
#include "suitedata/SuiteData.h"
#include <set>
#include <string>

namespace {

// Callers compare the result with an expected brace form, so the conversion's own result is not
// looked at here. The extra character in the buffer is for the terminating NUL.
std::wstring Braced(const wchar_t* packed)
{
    wchar_t braced[kBracedGuidChars + 1];
    PackedGuidToBraced(packed, braced);
    return braced;
}

// Packing serves as the validity test: the converter accepts only a well-formed brace GUID, and
// the packed text is thrown away.
bool IsBraceGuid(const std::wstring& text)
{
    wchar_t packed[kPackedGuidChars + 1];
    return BracedGuidToPacked(text.c_str(), packed) == TRUE;
}

// Passes the string's own size as the reported length, so text of any length but 32 fails.
// Lower-case digits pass too, which is why the table tests also compare each code with its Upper
// form.
bool IsPacked(const std::wstring& text)
{
    return IsPackedGuidName(text.c_str(), static_cast<DWORD>(text.size())) == TRUE;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

TEST(PackedGuid, ConvertsBetweenThePackedAndTheBraceForm)
{
    struct Case {
        const wchar_t* packed;
        const wchar_t* braced;
    };
    // The first three groups are reversed digit by digit: 01234567 becomes 76543210, 89AB becomes
    // BA98 and CDEF becomes FEDC. In the last sixteen digits only the two digits of each pair
    // change places, so 0123 becomes 1032.
    const Case cases[] = {
        {L"0123456789ABCDEF0123456789ABCDEF", L"{76543210-BA98-FEDC-1032-547698BADCFE}"},
        // As Windows Installer records {1D2C3B4A-1111-4222-8333-944455556666}.
        {L"A4B3C2D1111122243833494455556666", L"{1D2C3B4A-1111-4222-8333-944455556666}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(c.braced), Braced(c.packed));
        wchar_t packed[kPackedGuidChars + 1];
        ASSERT_TRUE(BracedGuidToPacked(c.braced, packed));
        EXPECT_EQ(std::wstring(c.packed), std::wstring(packed));
    }
    // Brace GUIDs written in lower case pack to the upper-case form the registry uses.
    wchar_t packed[kPackedGuidChars + 1];
    ASSERT_TRUE(BracedGuidToPacked(L"{1d2c3b4a-1111-4222-8333-944455556666}", packed));
    EXPECT_EQ(std::wstring(L"A4B3C2D1111122243833494455556666"), std::wstring(packed));
}

TEST(PackedGuid, RefusesToPackWhatIsNotABraceGuid)
{
    const wchar_t* const refused[] = {
        L"",
        L"1D2C3B4A-1111-4222-8333-944455556666",     // no braces
        L"{1D2C3B4A-1111-4222-8333-94445555666}",    // one digit short
        L"{1D2C3B4A-1111-4222-8333-9444555566661}",  // one digit more
        L"{1D2C3B4A11111-4222-8333-944455556666}",   // a digit where a dash goes
        L"{1D2C3B4G-1111-4222-8333-944455556666}",   // not hexadecimal
    };
    for (const wchar_t* text : refused) {
        // Filled beforehand so that the check for an empty string below proves the function
        // cleared the output itself when it refused.
        wchar_t packed[kPackedGuidChars + 1] = L"X";
        EXPECT_FALSE(BracedGuidToPacked(text, packed)) << text;
        EXPECT_EQ(L'\0', packed[0]) << text;
    }
}

// Which names read from the registry the walkers take as codes. The reported
// length is what the registry said; an embedded NUL makes it differ from the
// string's own length.
TEST(PackedGuid, TakesOnlyWholeNamesOf32HexDigitsAsCodes)
{
    struct Case {
        const wchar_t* name;
        DWORD reportedLength;
        bool code;
        // Differs from code in the all-zero row alone: a well-formed code that must never be
        // treated as a product.
        bool product;
    };
    // Up to the first NUL this reads as a valid 32-digit code. Only the reported length of 34 (32
    // digits, the NUL and the X) gives it away.
    const wchar_t withNul[] = L"A4B3C2D1111122243833494455556666\0X";
    const Case cases[] = {
        {L"A4B3C2D1111122243833494455556666", 32, true, true},
        {L"a4b3c2d1111122243833494455556666", 32, true, true},
        {L"00000000000000000000000000000000", 32, true, false},   // the permanent client
        {L"", 0, false, false},
        {L"A4B3C2D111112224383349445555666", 31, false, false},
        {L"A4B3C2D11111222438334944555566661", 33, false, false},
        {L"A4B3C2D1111122243833494455556G66", 32, false, false},
        {L"{1D2C3B4A-1111-4222-8333-944455556666}", 38, false, false},
        {withNul, 34, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, IsPackedGuidName(c.name, c.reportedLength) == TRUE) << c.name;
        EXPECT_EQ(c.product, IsProductCodeName(c.name, c.reportedLength) == TRUE) << c.name;
    }
}

TEST(PackedCodeSet, HoldsCodesWithoutRegardToCaseAndRefusesOtherText)
{
    CPackedCodeSet set;
    EXPECT_TRUE(set.Add(L"a4b3c2d1111122243833494455556666"));
    // Adding a code already held, here in other case, still reports success but leaves the count
    // at 1. FALSE therefore means refused text, not a duplicate.
    EXPECT_TRUE(set.Add(L"A4B3C2D1111122243833494455556666"));
    EXPECT_EQ(1, set.Count());
    EXPECT_TRUE(set.Contains(L"A4B3C2D1111122243833494455556666"));
    EXPECT_FALSE(set.Add(L"A4B3C2D111112224383349445555666"));
    EXPECT_FALSE(set.Add(L""));
    EXPECT_FALSE(set.Contains(L"A4B3C2D111112224383349445555666"));

    // Well past the first allocation, in an order that is not sorted.
    wchar_t code[kPackedGuidChars + 1];
    // 7919 and 1000 share no factor, so the 300 values are all different; they start 0, 919, 838.
    // Eight hex digits and 24 zeros make a full 32-digit code, and i = 0 gives the all-zero one,
    // which the set accepts.
    for (int i = 0; i < 300; ++i) {
        wsprintfW(code, L"%08X000000000000000000000000", (i * 7919) % 1000);
        ASSERT_TRUE(set.Add(code));
    }
    for (int i = 0; i < 300; ++i) {
        wsprintfW(code, L"%08X000000000000000000000000", (i * 7919) % 1000);
        EXPECT_TRUE(set.Contains(code)) << i;
    }
    EXPECT_FALSE(set.Contains(L"FFFFFFFF000000000000000000000000"));
    // The 300 generated codes and the one added at the start; the refused texts added nothing.
    EXPECT_EQ(301, set.Count());
}

// ---- the tables ---------------------------------------------------------------

const wchar_t kUpgradePrefix[] = L"UpgradeCodes\\";

// A key without the prefix gives an empty string, which IsPacked then rejects, so a malformed
// table entry fails its test instead of passing unnoticed.
std::wstring CodeOfUpgradeKey(const wchar_t* upgradeKey)
{
    std::wstring key(upgradeKey);
    std::wstring prefix(kUpgradePrefix);
    return key.compare(0, prefix.size(), prefix) == 0 ? key.substr(prefix.size()) : L"";
}

// Counts only equal neighbours: A, A, B, A gives 1. An empty or one-entry list gives 0.
int RepeatsInARow(const std::vector<std::wstring>& entries)
{
    int repeats = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        repeats += entries[i] == entries[i - 1];
    return repeats;
}

TEST(InstallerCodes, UpgradeKeysAreNineteenPackedCodesOneRepeatedInARow)
{
    ASSERT_EQ(19, g_installerUpgradeKeyCount);
    std::vector<std::wstring> codes;
    for (int i = 0; i < g_installerUpgradeKeyCount; ++i) {
        std::wstring code = CodeOfUpgradeKey(g_installerUpgradeKeys[i]);
        EXPECT_TRUE(IsPacked(code) && code == Upper(code)) << "entry " << i;
        codes.push_back(code);
    }
    // Eighteen distinct codes among nineteen entries mean one repeat; the neighbour count below
    // then shows that the two equal entries stand side by side.
    EXPECT_EQ(18u, std::set<std::wstring>(codes.begin(), codes.end()).size());
    EXPECT_EQ(1, RepeatsInARow(codes));

    // Each stands for a code that the installer-driven uninstall tries too, so
    // that what a failed removal leaves is found here.
    std::set<std::wstring> tried;
    // The lookup is case-sensitive, so these codes are raised to upper case to match the brace
    // forms built from the upper-case packed codes.
    for (int i = 0; i < g_msiUpgradeCodeCount; ++i)
        tried.insert(Upper(g_msiUpgradeCodes[i]));
    for (const std::wstring& code : codes)
        EXPECT_EQ(1u, tried.count(Braced(code.c_str()))) << std::string(code.begin(), code.end());
}

TEST(InstallerCodes, ComponentCodesAreTwentyPackedCodesOneOfThemTwice)
{
    ASSERT_EQ(20, g_installerComponentCodeCount);
    std::set<std::wstring> distinct;
    for (int i = 0; i < g_installerComponentCodeCount; ++i) {
        std::wstring code(g_installerComponentCodes[i]);
        EXPECT_TRUE(IsPacked(code) && code == Upper(code)) << "entry " << i;
        distinct.insert(code);
    }
    // One code fills two of the twenty entries. Unlike for the upgrade keys, where the two stand
    // is not checked.
    EXPECT_EQ(19u, distinct.size());
}

// A failed ASSERT here leaves only this helper, and the calling test goes on to its next family.
void ExpectFamilyForm(const MsiProductFamily& family, bool remoteAccess)
{
    std::wstring upgrade = CodeOfUpgradeKey(family.upgradeKey);
    EXPECT_TRUE(IsPacked(upgrade));
    std::vector<std::wstring> codes = {upgrade, family.componentCodes[0], family.componentCodes[1],
                                       family.mainProduct, family.furtherProducts[0], family.furtherProducts[1],
                                       family.furtherProducts[2]};
    for (const std::wstring& code : codes) {
        // The product check adds one rule to the packed form: no code, not even an upgrade or
        // component code, may be all zeros.
        EXPECT_TRUE(IsPacked(code) && code == Upper(code) && IsProductCodeName(code.c_str(), 32))
            << std::string(code.begin(), code.end());
    }
    // The table holds the main product in both forms; this keeps the two from drifting apart when
    // one is edited.
    EXPECT_EQ(Braced(family.mainProduct), std::wstring(family.mainProductBraced));
    if (remoteAccess) {
        // Must stop here on NULL, since the next line builds a std::wstring from the pointer.
        ASSERT_TRUE(family.extraUninstallKey != NULL);
        EXPECT_TRUE(IsBraceGuid(family.extraUninstallKey));
        ASSERT_EQ(13, family.ownComponentCount);
        std::set<std::wstring> distinct;
        for (int i = 0; i < family.ownComponentCount; ++i) {
            std::wstring code(family.ownComponents[i]);
            EXPECT_TRUE(IsPacked(code) && code == Upper(code)) << "component " << i;
            distinct.insert(code);
        }
        EXPECT_EQ(13u, distinct.size());
    } else {
        EXPECT_TRUE(family.extraUninstallKey == NULL);
        EXPECT_EQ(0, family.ownComponentCount);
    }
}

TEST(InstallerCodes, ProductFamiliesHoldPackedCodesAndTheMainProductsBraceForm)
{
    {
        // The trace lasts until the end of its block, so a failure inside the shared helper names
        // the right family.
        SCOPED_TRACE("meeting client");
        ExpectFamilyForm(g_meetingProductFamily, false);
    }
    {
        SCOPED_TRACE("remote-access agent");
        ExpectFamilyForm(g_agentProductFamily, true);
    }
}

} // namespace
