// The registry view type: a key made in one view is opened and deleted in
// that view only, and the other view's key of the same name stays.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "registry/RegView.h"
#include "shell/Platform.h"
#include "util/Owners.h"

namespace {

const wchar_t kKey[] = L"Software\\QxRegViewTest";

TEST(RegViews, OpenAndDeleteReachOnlyTheirOwnView)
{
    ASSERT_TRUE(IsWow64()) << "the test prefix runs 32-bit programs on 64-bit Windows";
    for (RegView made : kBothRegViews) {
        RegView other = made == RegView32 ? RegView64 : RegView32;
        SCOPED_TRACE(made == RegView32 ? "made in the 32-bit view" : "made in the 64-bit view");
        ASSERT_TRUE(qxtest::CreateRegKey(HKEY_LOCAL_MACHINE, kKey, made));
        CRegKey key;
        EXPECT_EQ(ERROR_SUCCESS, OpenRegKeyInView(made, KEY_READ, HKEY_LOCAL_MACHINE, kKey, key.Receive()));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenRegKeyInView(other, KEY_READ, HKEY_LOCAL_MACHINE, kKey, key.Receive()));
        EXPECT_TRUE(key.Get() == NULL);

        ASSERT_TRUE(qxtest::CreateRegKey(HKEY_LOCAL_MACHINE, kKey, other));
        EXPECT_EQ(ERROR_SUCCESS, DeleteRegKeyInView(made, HKEY_LOCAL_MACHINE, kKey));
        EXPECT_FALSE(qxtest::RegKeyExists(HKEY_LOCAL_MACHINE, kKey, made));
        EXPECT_TRUE(qxtest::RegKeyExists(HKEY_LOCAL_MACHINE, kKey, other));
        EXPECT_EQ(ERROR_SUCCESS, DeleteRegKeyInView(other, HKEY_LOCAL_MACHINE, kKey));
        EXPECT_FALSE(qxtest::RegKeyExists(HKEY_LOCAL_MACHINE, kKey, other));
    }
}

} // namespace
