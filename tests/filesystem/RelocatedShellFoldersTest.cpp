// A desktop and a Programs menu that their owner relocated with a link (the
// folder moved elsewhere, a link left in its place) are still cleaned: the
// shortcut walk follows the known folder to where it leads, holds that, and
// counts links only below it.
#include <gtest/gtest.h>
#include <shlobj.h>
#include "FsTestSupport.h"
#include "filesystem/Shortcuts.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

class RelocatedShellFolders : public ::testing::Test {
protected:
    RelocatedShellFolders() : scratch(L"relocated") {}
    // The folders go back before the scratch folder that held them goes.
    void TearDown() override
    {
        for (size_t i = 0; i < moved.size(); ++i) {
            RemoveFolderLink(moved[i].first);
            EXPECT_TRUE(MoveFileW(moved[i].second.c_str(), moved[i].first.c_str())) << moved[i].first;
        }
    }
    // Moves the shell folder to to and leaves a link to it in its place; the
    // folder's path, or "" when that cannot be done.
    std::wstring Relocate(int csidl, const std::wstring& to)
    {
        std::wstring folder = ShellFolderPath(csidl);
        if (folder.empty() || !MoveFileW(folder.c_str(), to.c_str()))
            return L"";
        moved.push_back(std::make_pair(folder, to));
        return MakeFolderLink(folder, to) ? folder : L"";
    }
    PrefixStateGuard state;
    ScratchFolder scratch;
    std::vector<std::pair<std::wstring, std::wstring>> moved;
};

TEST_F(RelocatedShellFolders, TheSuitesShortcutsGoTheOthersStay)
{
    std::wstring desktop = scratch / L"Desktop";
    std::wstring menu = scratch / L"Programs";
    ASSERT_FALSE(Relocate(CSIDL_DESKTOPDIRECTORY, desktop).empty()) << "this system can make no folder link";
    ASSERT_FALSE(Relocate(CSIDL_PROGRAMS, menu).empty());
    MakeTree(desktop, {L"Zenqo Player.lnk", L"Other Player.lnk"});
    MakeTree(menu, {L"Zenqo Recording Editor.lnk", L"Other Editor.lnk", L"Zenqo\\Zenqo Player.lnk"});

    CUnInstallDlg dlg;
    RemoveSuiteShortcuts(&dlg);

    EXPECT_FALSE(PathExists(desktop + L"\\Zenqo Player.lnk"));
    EXPECT_FALSE(PathExists(menu + L"\\Zenqo Recording Editor.lnk"));
    EXPECT_FALSE(PathExists(menu + L"\\Zenqo\\Zenqo Player.lnk")) << "the menu's brand folder is emptied";
    EXPECT_TRUE(FileExists(desktop + L"\\Other Player.lnk"));
    EXPECT_TRUE(FileExists(menu + L"\\Other Editor.lnk"));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
}

} // namespace
