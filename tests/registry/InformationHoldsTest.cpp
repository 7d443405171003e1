// The holds on the keys that later stages read: while the removal holds them,
// the registration clean-up leaves each of them and the tree above it (the
// tree's other keys go); each release deletes its key, and the last release
// below a tree deletes the tree with the rule of the clean-up that left it.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "registry/InformationHolds.h"
#include "suitedata/InformationKeys.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;

namespace {

const REGSAM k32 = KEY_WOW64_32KEY;

REGSAM ViewOf(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? k32 : 0;
}

std::wstring KeyOf(const InformationKeyRow& row)
{
    return std::wstring(row.tree) + L"\\" + row.name;
}

// The order in which the removal's stages release them.
const InformationKey kReleaseOrder[] = {
    InfoQxasTool, InfoRecorderPlayback, InfoSmtList, InfoSmtTitle, InfoPlayerMachine, InfoPlayerUser,
    InfoInstallRecords,
};

class HeldKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        for (int i = 0; i < g_informationKeyCount; ++i) {
            const InformationKeyRow& row = g_informationKeys[i];
            ASSERT_TRUE(SetRegString(row.root, KeyOf(row) + L"\\Inner", L"Read", L"later", ViewOf(row.root)));
            // A sibling in the same tree, which the clean-up deletes at once.
            ASSERT_TRUE(SetRegString(row.root, std::wstring(row.tree) + L"\\Settings", L"Any", L"1",
                                     ViewOf(row.root)));
        }
    }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        for (const wchar_t* tree : {L"SOFTWARE\\ZENQO", L"SOFTWARE\\NORVALINK"}) {
            DeleteRegTreeIn(HKEY_LOCAL_MACHINE, tree, k32);
            DeleteRegTreeIn(HKEY_CURRENT_USER, tree);
        }
    }
    static void ReleaseAll(CUnInstallDlg* dlg)
    {
        for (InformationKey key : kReleaseOrder)
            dlg->ReleaseInformationKey(key);
    }
    static bool TreeHoldsAHeldKey(const CUnInstallDlg& dlg, const InformationKeyRow& tree)
    {
        for (int i = 0; i < g_informationKeyCount; ++i) {
            const InformationKeyRow& row = g_informationKeys[i];
            if (row.root == tree.root && std::wstring(row.tree) == tree.tree && dlg.informationHolds.IsHeld(row.key))
                return true;
        }
        return false;
    }
};

TEST_F(HeldKeys, StayThroughEveryCleanUpUntilReleasedAndTheirTreesGoWithTheLast)
{
    CUnInstallDlg dlg;
    dlg.informationHolds.HoldAll();
    // Stage 2's and stage 3's clean-ups.
    dlg.RemoveSuiteRegistrations();
    dlg.RemoveSuiteRegistrations();
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& row = g_informationKeys[i];
        EXPECT_TRUE(RegValueExists(row.root, KeyOf(row) + L"\\Inner", L"Read", ViewOf(row.root))) << KeyOf(row).c_str();
        EXPECT_FALSE(RegKeyExists(row.root, std::wstring(row.tree) + L"\\Settings", ViewOf(row.root)))
            << row.tree;
    }

    for (InformationKey key : kReleaseOrder) {
        const InformationKeyRow* row = NULL;
        for (int i = 0; i < g_informationKeyCount; ++i)
            row = g_informationKeys[i].key == key ? &g_informationKeys[i] : row;
        ASSERT_TRUE(row != NULL);
        dlg.ReleaseInformationKey(key);
        EXPECT_FALSE(RegKeyExists(row->root, KeyOf(*row), ViewOf(row->root))) << KeyOf(*row).c_str();
        // The tree stays exactly while a key below it is still held.
        EXPECT_EQ(TreeHoldsAHeldKey(dlg, *row), RegKeyExists(row->root, row->tree, ViewOf(row->root)))
            << KeyOf(*row).c_str();
    }
}

// The per-user tree goes under the rule of the clean-up that left it: its
// Outlook add-in key stays.
TEST_F(HeldKeys, TreesGoUnderTheRuleOfTheCleanUpThatLeftThem)
{
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, L"SOFTWARE\\ZENQO\\OutlookAddin", L"Kept", L"1"));
    CUnInstallDlg dlg;
    dlg.informationHolds.HoldAll();
    dlg.RemoveSuiteRegistrations();
    ReleaseAll(&dlg);
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, L"SOFTWARE\\ZENQO\\OutlookAddin", L"Kept"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\ZENQO\\SMTShortcut"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZENQO", k32));
}

// Without the removal's holds (a step run on its own), the clean-up deletes
// the trees whole, and a release changes nothing.
TEST_F(HeldKeys, WithoutHoldsGoAtOnce)
{
    CUnInstallDlg dlg;
    dlg.RemoveSuiteRegistrations();
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& row = g_informationKeys[i];
        EXPECT_FALSE(RegKeyExists(row.root, KeyOf(row), ViewOf(row.root))) << KeyOf(row).c_str();
        dlg.ReleaseInformationKey(row.key);
    }
}

// A key released before any clean-up left it is not deleted by its release:
// only what a hold made a deletion leave goes.
TEST_F(HeldKeys, ReleasedBeforeTheCleanUpStay)
{
    CUnInstallDlg dlg;
    dlg.informationHolds.HoldAll();
    ReleaseAll(&dlg);
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& row = g_informationKeys[i];
        EXPECT_TRUE(RegKeyExists(row.root, KeyOf(row), ViewOf(row.root))) << KeyOf(row).c_str();
    }
}

} // namespace
