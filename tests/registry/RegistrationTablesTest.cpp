// The form of the suite's registration tables and component names that the
// clean-up relies on: counts, the order of kinds, the form of every path, and
// the ties between tables (the plug-in's keys stay out of the main table, so
// that a locked plug-in keeps them).
#include <gtest/gtest.h>
#include "suitedata/ComponentNames.h"
#include "suitedata/RegistrationTables.h"
#include "TestSupport.h"
#include <set>
#include <string>
#include <vector>

using qxtest::IsBraceGuid;
using qxtest::ToUpperAscii;

namespace {

// The tail is what is left of a row's path once the prefix of its kind is cut off. HasTailForm
// gives each of these values its own check, so a new value needs a case there, or its rows fail.
enum TailForm {
    TailGuid,       // an id in braces
    TailProgId,     // "Zenqo..." with a dot
    TailExe,        // a program's file name
    TailExtension,  // "." and letters
    TailFolder,     // a Start-menu folder of the suite
    TailNone,       // the prefix is the whole path
};

// One run of consecutive rows of the same kind. The prefix is compared with case, so
// "SOFTWARE\\Classes\\" and "Software\\Classes\\" are different prefixes here, although the
// registry treats them as one key.
struct KindForm {
    RegistrationKind kind;
    int count;
    const wchar_t* prefix;
    TailForm tail;
};

// The rows of the table in order: kind, how many, the path's form.
const KindForm kTableForm[] = {
    {RegKindProgId, 28, L"SOFTWARE\\Classes\\", TailProgId},
    {RegKindClassName, 2, L"SOFTWARE\\Classes\\", TailProgId},
    {RegKindOfficeAddin, 4, L"SOFTWARE\\Microsoft\\Office\\", TailProgId},
    {RegKindAppId, 1, L"SOFTWARE\\Classes\\AppID\\", TailExe},
    {RegKindTypeLib, 10, L"SOFTWARE\\Classes\\TypeLib\\", TailGuid},
    {RegKindClassId, 23, L"SOFTWARE\\Classes\\CLSID\\", TailGuid},
    {RegKindInterface, 4, L"SOFTWARE\\Classes\\Interface\\", TailGuid},
    {RegKindAppPath, 1, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\", TailExe},
    {RegKindToolkitClass, 2, L"Software\\Classes\\", TailProgId},
    {RegKindUninstallProduct, 2, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", TailGuid},
    {RegKindRecordingExtension, 1, L"SOFTWARE\\Classes\\", TailExtension},
    {RegKindApplication, 2, L"SOFTWARE\\Classes\\Applications\\", TailExe},
    {RegKindDistributionUnit, 1, L"SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\", TailGuid},
    {RegKindStartupEntry, 1, L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\Raagtx", TailNone},
    {RegKindExplorerFileExt, 1, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\", TailExtension},
    {RegKindClassesExtension, 1, L"Software\\Classes\\", TailExtension},
    {RegKindQuickStartAddin, 1, L"Software\\Microsoft\\Office\\PowerPoint\\Addins\\", TailProgId},
    {RegKindStartMenuOrder, 4,
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\", TailFolder},
    {RegKindClassesInterface, 1, L"Software\\Classes\\Interface\\", TailGuid},
    {RegKindLegacyService, 1, L"SYSTEM\\ControlSet003\\Services\\qxnthost", TailNone},
    {RegKindOtherAddinProgId, 6, L"Software\\Classes\\", TailProgId},
    {RegKindOtherOfficeAddin, 2, L"Software\\Microsoft\\Office\\", TailProgId},
    {RegKindVirtualStore, 1,
     L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Norvalink\\Deinstall\\Internet Explorer\\Zenqo", TailNone},
    {RegKindClassesClassId, 3, L"Software\\Classes\\CLSID\\", TailGuid},
};

// A path without a backslash comes back whole, and one that ends in a backslash gives an empty
// string. "SOFTWARE\\Classes\\Zenqo.X" gives "Zenqo.X".
std::wstring LastComponent(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    // The length test must come first: with a longer end the unsigned subtraction would wrap round
    // and compare would throw for a position past the text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The comparisons with a fixed length are fit for short tails: compare cuts the range at the end
// of the string, so a tail of two letters is merely unequal to "Zenqo" and nothing is read past
// its end.
bool HasTailForm(const std::wstring& tail, TailForm form)
{
    switch (form) {
    case TailGuid:
        return IsBraceGuid(tail);
    case TailProgId:
        return tail.find(L'\\') == std::wstring::npos && tail.find(L'.') != std::wstring::npos
               && (tail.compare(0, 5, L"Zenqo") == 0 || tail.compare(0, 9, L"Norvalink") == 0);
    case TailExe:
        return tail.compare(0, 2, L"qx") == 0 && EndsWith(tail, L".exe") && tail.find(L'\\') == std::wstring::npos;
    case TailExtension:
        // The length test refuses a lone dot. Digits and backslashes fail, while further dots pass
        // because the dot is in the permitted set.
        return tail.size() > 1 && tail[0] == L'.' && tail.find_first_not_of(L".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::wstring::npos;
    case TailFolder:
        return tail.compare(0, 5, L"Zenqo") == 0 && tail.find(L'\\') == std::wstring::npos;
    case TailNone:
        return tail.empty();
    }
    // Reached only for a value outside the enumeration, which then fails the row.
    return false;
}

std::wstring Row(int number)  // 1-based, as the rows are counted
{
    // There is no range check, so the number must lie between 1 and g_registrationTableCount.
    // Row(81) reads index 80. The row numbers in these tests follow from adding up the counts in
    // kTableForm: the kinds before the distribution unit hold 80 rows, so it is row 81.
    return g_registrationTable[number - 1].path;
}

TEST(RegistrationTable, HasItsKindsInOrderAndEveryPathInTheFormOfItsKind)
{
    // The row runs on across the kinds while i starts again for each one. A row inserted in the
    // middle of the table therefore shifts what follows against the expected kinds and shows up as
    // a wrong kind.
    int row = 0;
    for (const KindForm& form : kTableForm) {
        for (int i = 0; i < form.count; ++i, ++row) {
            // This must stop the test and not just report, because the next line would otherwise
            // read past the end of a table that is too short.
            ASSERT_LT(row, g_registrationTableCount);
            const RegistrationRow& entry = g_registrationTable[row];
            std::wstring path(entry.path);
            EXPECT_EQ(form.kind, entry.kind) << "row " << row + 1;
            ASSERT_EQ(0, path.compare(0, wcslen(form.prefix), form.prefix)) << "row " << row + 1;
            std::wstring tail = path.substr(wcslen(form.prefix));
            // For these two kinds the Office application stands between the prefix and the ProgID,
            // so it is cut away before the form is checked. "\\Addins\\" is 8 characters long: in
            // "Excel\\Addins\\ZenqoExcelAddin.Connect" it is found at 5, and the tail from 13 is
            // "ZenqoExcelAddin.Connect". The quick-start add-in needs no such cut, as its prefix
            // already ends in "Addins\\".
            if (form.kind == RegKindOfficeAddin || form.kind == RegKindOtherOfficeAddin) {
                size_t addins = tail.find(L"\\Addins\\");
                ASSERT_NE(std::wstring::npos, addins) << "row " << row + 1;
                tail = tail.substr(addins + 8);
            }
            EXPECT_TRUE(HasTailForm(tail, form.tail)) << "row " << row + 1;
        }
    }
    // The first number checks the sum of the counts above, the second that the table has no
    // further rows behind the last kind.
    EXPECT_EQ(103, row);
    EXPECT_EQ(103, g_registrationTableCount);

    // Registry key names ignore case, so the paths are compared in upper case. A path listed once
    // under "SOFTWARE\\Classes" and again under "Software\\Classes" would count as one and leave
    // the set at 102.
    std::set<std::wstring> distinct;
    for (int i = 0; i < g_registrationTableCount; ++i)
        distinct.insert(ToUpperAscii(g_registrationTable[i].path));
    EXPECT_EQ(103u, distinct.size());
}

TEST(RegistrationTable, TiesItsRowsTogether)
{
    // ProgIDs come version-independent first, then the ".1" form.
    for (int first : {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 92, 94, 96})
        EXPECT_EQ(Row(first) + L".1", Row(first + 1)) << "row " << first;
    // The Office applications' add-ins name the add-ins' ProgIDs.
    const struct {
        // Both row numbers are 1-based. The ProgID row is the version-independent one of its pair,
        // so the add-in key must end without ".1".
        int row;
        const wchar_t* application;
        int progIdRow;
    } addins[] = {{31, L"Excel", 1}, {32, L"Outlook", 5}, {33, L"PowerPoint", 7}, {34, L"Word", 3},
                  {98, L"Access", 92}, {99, L"Frontpage", 94}};
    for (const auto& addin : addins) {
        // Row 31 must end in "\\Office\\Excel\\Addins\\" followed by the ProgID of row 1. The
        // leading backslash makes "Office" match as a whole component.
        std::wstring expected = std::wstring(L"\\Office\\") + addin.application + L"\\Addins\\"
                                + LastComponent(Row(addin.progIdRow));
        EXPECT_TRUE(EndsWith(Row(addin.row), expected)) << "row " << addin.row;
    }
    // One recording extension, in lower case for Explorer and upper case as a class.
    std::wstring extension = LastComponent(Row(83));
    // Rows 83 and 84 are the Explorer and the Classes entry for the extension. The equality alone
    // would also hold if row 83 were in upper case already; the inequality after it rules that
    // out.
    EXPECT_EQ(ToUpperAscii(extension), LastComponent(Row(84)));
    EXPECT_NE(extension, LastComponent(Row(84)));
}

std::wstring GuidOf(const std::wstring& path)
{
    // Upper case makes two spellings of the same id equal, since its hexadecimal digits may be
    // written either way. For a path that does not end in an id, the result is simply its last
    // component in upper case.
    return ToUpperAscii(LastComponent(path));
}

struct BlockForm {
    HKEY root;
    const wchar_t* prefix;
    // The index counts within the same block, so inserting an entry means adjusting the indexes
    // that point behind it.
    int sameIdAs;   // 0-based index of the entry naming the same id, -1 for none
};

// Compares a block entry by entry with its expected form, order included. Entries with an index
// are tied to the id of an earlier entry, which catches a class removed under one root while
// another class is named under the other.
void ExpectBlock(const RootedKey* block, int count, const std::vector<BlockForm>& forms)
{
    // A failed assertion here leaves this helper only; the calling test goes on with its next
    // block. It also keeps the loop within forms, which is indexed by the block's count.
    ASSERT_EQ(static_cast<int>(forms.size()), count);
    for (int i = 0; i < count; ++i) {
        std::wstring path(block[i].path);
        EXPECT_EQ(forms[i].root, block[i].root) << "entry " << i;
        EXPECT_EQ(0, path.compare(0, wcslen(forms[i].prefix), forms[i].prefix)) << "entry " << i;
        EXPECT_TRUE(IsBraceGuid(path.substr(wcslen(forms[i].prefix)))) << "entry " << i;
        if (forms[i].sameIdAs >= 0)
            EXPECT_EQ(GuidOf(block[forms[i].sameIdAs].path), GuidOf(path)) << "entry " << i;
    }
}

TEST(RegistrationBlocks, NameEachServersKeysUnderBothRoots)
{
    const HKEY cr = HKEY_CLASSES_ROOT;
    const HKEY lm = HKEY_LOCAL_MACHINE;
    // Entries 0 to 2 bring in the class and two interfaces, and the HKEY_LOCAL_MACHINE entries 3
    // to 5 repeat these ids in the same order. The last entry, the distribution unit, carries the
    // class id once more.
    ExpectBlock(g_pluginBlock, g_pluginBlockCount,
                {{cr, L"CLSID\\", -1}, {cr, L"Interface\\", -1}, {cr, L"Interface\\", -1},
                 {lm, L"SOFTWARE\\Classes\\CLSID\\", 0}, {lm, L"SOFTWARE\\Classes\\Interface\\", 1},
                 {lm, L"SOFTWARE\\Classes\\Interface\\", 2},
                 {lm, L"SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\", 0}});
    // The block holds two servers. Entries 0 to 7 are the first, with two interfaces; entries 8 to
    // 13 are the second, with one. The machine keys list the type library last, so entry 7 points
    // back to 1, and entry 13 to 9.
    ExpectBlock(g_comServerBlock, g_comServerBlockCount,
                {{cr, L"CLSID\\", -1}, {cr, L"Typelib\\", -1}, {cr, L"Interface\\", -1}, {cr, L"Interface\\", -1},
                 {lm, L"SOFTWARE\\Classes\\CLSID\\", 0}, {lm, L"SOFTWARE\\Classes\\Interface\\", 2},
                 {lm, L"SOFTWARE\\Classes\\Interface\\", 3}, {lm, L"SOFTWARE\\Classes\\Typelib\\", 1},
                 {cr, L"CLSID\\", -1}, {cr, L"Typelib\\", -1}, {cr, L"Interface\\", -1},
                 {lm, L"SOFTWARE\\Classes\\CLSID\\", 8}, {lm, L"SOFTWARE\\Classes\\Interface\\", 10},
                 {lm, L"SOFTWARE\\Classes\\Typelib\\", 9}});

    // The plug-in's distribution unit is also a row of the table; its class
    // and interfaces are not, so that they stay while its DLL is locked.
    EXPECT_EQ(GuidOf(g_pluginBlock[0].path), GuidOf(Row(81)));
    // The three ids are the plug-in's class and its two interfaces. The distribution unit is
    // skipped because it shares the class id and would fail the comparison, as the line above has
    // just shown.
    for (int i = 0; i < g_registrationTableCount; ++i) {
        if (g_registrationTable[i].kind == RegKindDistributionUnit)
            continue;
        std::wstring id = GuidOf(g_registrationTable[i].path);
        for (int p = 0; p < 3; ++p)
            EXPECT_NE(GuidOf(g_pluginBlock[p].path), id) << "row " << i + 1;
    }
}

TEST(RegistrationBlocks, FileTypeTailPowerPointAddinsAndVendorRoots)
{
    ASSERT_EQ(7, g_fileTypeTailCount);
    // The first five entries are single keys directly below HKEY_CLASSES_ROOT; a backslash would
    // mean a deeper path. The other two are full service paths under HKEY_LOCAL_MACHINE and are
    // checked by their exact text.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(HKEY_CLASSES_ROOT, g_fileTypeTail[i].root) << "entry " << i;
        EXPECT_EQ(std::wstring::npos, std::wstring(g_fileTypeTail[i].path).find(L'\\')) << "entry " << i;
    }
    // The recording type's class and its upper-case extension, as in the table.
    EXPECT_EQ(LastComponent(Row(30)), g_fileTypeTail[0].path);
    // Row 84 is the upper-case spelling. Row 83 would not do, because this comparison heeds case.
    EXPECT_EQ(LastComponent(Row(84)), g_fileTypeTail[1].path);
    EXPECT_EQ(HKEY_LOCAL_MACHINE, g_fileTypeTail[5].root);
    EXPECT_STREQ(L"SYSTEM\\CurrentControlSet\\Services\\QXNT40K", g_fileTypeTail[5].path);
    EXPECT_EQ(HKEY_LOCAL_MACHINE, g_fileTypeTail[6].root);
    EXPECT_STREQ(L"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QXNT40K", g_fileTypeTail[6].path);

    const std::vector<std::wstring> versions = {L"8.0", L"9.0", L"10.0", L"11.0", L"12.0"};
    ASSERT_EQ(static_cast<int>(versions.size()), g_powerPointAddinVersionCount);
    for (int i = 0; i < g_powerPointAddinVersionCount; ++i)
        EXPECT_EQ(versions[i], g_powerPointAddinVersions[i]);
    ASSERT_EQ(2, g_powerPointAddinNameCount);
    EXPECT_STREQ(L"ZENQO", g_powerPointAddinNames[0]);
    EXPECT_STREQ(L"ZENQOPD", g_powerPointAddinNames[1]);

    // These comparisons heed case too, so they hold the exact spelling of the constants and not
    // just the key that Windows would open.
    EXPECT_STREQ(L"Software\\NORVALINK\\Deinstall", g_installRecordsKey);
    EXPECT_STREQ(L"SOFTWARE\\NORVALINK", g_formerVendorKey);
    EXPECT_STREQ(L"SOFTWARE\\ZENQO", g_vendorKey);
    ASSERT_EQ(2, g_companyKeyCount);
    EXPECT_STREQ(L"SOFTWARE\\Zenqo Communication Inc.", g_companyKeys[0]);
    EXPECT_STREQ(L"SOFTWARE\\Zenqo Communications, Inc.", g_companyKeys[1]);
    ASSERT_EQ(3, g_productLineKeyCount);
    EXPECT_STREQ(L"SOFTWARE\\Zenqo_Notes", g_productLineKeys[0]);
    EXPECT_STREQ(L"SOFTWARE\\Zenqo_Outlook", g_productLineKeys[1]);
    EXPECT_STREQ(L"SOFTWARE\\Zenqo_Callvane", g_productLineKeys[2]);
    EXPECT_TRUE(HasTailForm(g_documentEditorFile, TailExe));
}

std::wstring ExtensionOf(const std::wstring& name)
{
    // The dot belongs to the result: "qxbootie.inf" gives ".inf". With several dots the last one
    // counts, and a name without one gives an empty string.
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? L"" : name.substr(dot);
}

// Names only the suite uses: they are deleted from folders other software shares.
bool IsSuiteOnlyName(const std::wstring& name)
{
    std::wstring lower = name;
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = static_cast<wchar_t>(towlower(lower[i]));
    // The suite's mark may stand anywhere in the name and in either case, so "zenqo.ini" passes by
    // its second form. Path separators and wildcards are refused, so that an entry names one file
    // in one folder.
    return (lower.find(L"qx") != std::wstring::npos || lower.find(L"zenqo") != std::wstring::npos)
           && lower.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

TEST(ComponentNames, HaveTheirGroupsAndOnlyNamesOfTheSuite)
{
    const struct {
        const wchar_t* extension;
        int count;
    } groups[] = {{L".exe", 5}, {L".dll", 13}, {L".dl_", 1}, {L".tmp", 2}, {L".ini", 5},
                  {L".inc", 2}, {L".iss", 1}, {L".php", 13}, {L".log", 1}, {L".bat", 1}};
    // The index runs on across the groups, so the files must stand grouped by extension in just
    // this order. The counts add up to 44.
    int index = 0;
    for (const auto& group : groups) {
        for (int i = 0; i < group.count; ++i, ++index) {
            ASSERT_LT(index, g_commonComponentFileCount);
            EXPECT_EQ(group.extension, ExtensionOf(g_commonComponentFiles[index])) << "name " << index;
        }
    }
    EXPECT_EQ(44, index);
    EXPECT_EQ(44, g_commonComponentFileCount);
    bool uninstallerListed = false;
    // The .exe group holds indexes 0 to 4, which is why the uninstaller is looked for there and
    // not in the whole list.
    for (int i = 0; i < 5; ++i)
        uninstallerListed = uninstallerListed || std::wstring(g_commonComponentFiles[i]) == L"qxcliun.exe";
    EXPECT_TRUE(uninstallerListed);

    const std::vector<std::wstring> companionExtensions = {L".inf", L".ini", L".ini", L".dll", L".dll"};
    ASSERT_EQ(5, g_pluginCompanionFileCount);
    for (int i = 0; i < g_pluginCompanionFileCount; ++i)
        EXPECT_EQ(companionExtensions[i], ExtensionOf(g_pluginCompanionFiles[i])) << "companion " << i;
    EXPECT_EQ(L"qxbootie.inf", std::wstring(g_pluginCompanionFiles[0]));
    EXPECT_EQ(L"qxbootie.ini", std::wstring(g_pluginCompanionFiles[1]));
    EXPECT_EQ(L"zenqo.ini", std::wstring(g_pluginCompanionFiles[2]));

    // The set starts with three names that the two lists must not repeat. With 5 companions and 44
    // common files, all holds 49 names and the set must reach 52; a name listed twice, or one of
    // the three in a list, leaves it short.
    std::set<std::wstring> distinct = {ToUpperAscii(g_pluginDllFile), ToUpperAscii(g_pluginInfFile),
                                       ToUpperAscii(g_bootDllFile)};
    std::vector<std::wstring> all(g_pluginCompanionFiles, g_pluginCompanionFiles + g_pluginCompanionFileCount);
    all.insert(all.end(), g_commonComponentFiles, g_commonComponentFiles + g_commonComponentFileCount);
    for (const std::wstring& name : all) {
        EXPECT_TRUE(IsSuiteOnlyName(name)) << "name " << std::string(name.begin(), name.end());
        distinct.insert(ToUpperAscii(name));
    }
    EXPECT_EQ(all.size() + 3, distinct.size());
}

} // namespace
