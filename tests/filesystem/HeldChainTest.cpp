// The folders on the way to an entry that the deletion door holds: from the
// first one another user could have planted down, each shown to be no link
// and held so that it cannot be swapped, on the prefix's real folders.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "filesystem/HeldChain.h"

using namespace qxtest;
using namespace fstest;

namespace {

bool CanRename(const std::wstring& folder)
{
    std::wstring moved = folder + L"-moved";
    if (!MoveFileW(folder.c_str(), moved.c_str()))
        return false;
    MoveFileW(moved.c_str(), folder.c_str());
    return true;
}

struct WayCase {
    const char* name;
    bool administratorsOnly;   // the folders read as the administrators' (else as Wine has them)
    const wchar_t* link;       // below the scratch folder, a link to "Elsewhere"; NULL for none
    const wchar_t* folder;     // the folder asked for, below the scratch folder
    ChainResult result;
    const wchar_t* firstHeld;  // the first folder held, below the scratch folder ("" the scratch folder itself)
};

const WayCase kWayCases[] = {
    // Under Wine every folder lets others change it: the way is held from the first below the root.
    {"WinesFoldersAreHeldFromTheTop", false, NULL, L"Zenqo\\Halvex", ChainHeld, NULL},
    {"TheAdministratorsFoldersFromTheBrandFolder", true, NULL, L"Zenqo\\Halvex", ChainHeld, L"Zenqo"},
    {"AFolderOthersMayChangeBeforeTheBrand", true, NULL, L"Data\\Zenqo", ChainHeld, L"Data"},
    {"NothingPlantableHoldsTheFolderAlone", true, NULL, L"Other\\Deep", ChainHeld, NULL},
    {"LinkInTheBrandPart", true, L"Zenqo\\Halvex", L"Zenqo\\Halvex\\Logs", ChainLink, NULL},
    {"TheFolderItselfIsALink", true, L"Zenqo\\Halvex", L"Zenqo\\Halvex", ChainLink, NULL},
    {"LinkInAFolderOthersMayChange", true, L"Data", L"Data\\Zenqo", ChainLink, NULL},
    // A relocated folder above the plantable part is no reason to stay.
    {"LinkAboveThePlantablePart", true, L"Programs", L"Programs\\Zenqo", ChainHeld, L"Programs\\Zenqo"},
    {"UnderWineALinkAnywhereOnTheWayCounts", false, L"Programs", L"Programs\\Zenqo", ChainLink, NULL},
    {"MissingFolder", true, NULL, L"Zenqo\\Missing\\Deeper", ChainMissing, NULL},
};

class WayTable : public ::testing::TestWithParam<WayCase> {
protected:
    void TearDown() override
    {
        if (!link.empty())
            RemoveFolderLink(link);
    }
    std::wstring link;
};

TEST_P(WayTable, HoldsTheWayOrSaysWhyNot)
{
    const WayCase& c = GetParam();
    ScratchFolder scratch(L"way");
    MakeTree(scratch.Path(), {L"Zenqo\\Halvex\\Logs\\", L"Data\\Zenqo\\", L"Other\\Deep\\", L"Elsewhere\\Zenqo\\",
                              L"Elsewhere\\Logs\\"});
    std::unique_ptr<SuppliedDescriptors> descriptors;
    if (c.administratorsOnly) {
        descriptors.reset(new SuppliedDescriptors);
        descriptors->WritableByOthers(scratch / L"Data");
    }
    if (c.link) {
        link = scratch / c.link;
        RemoveTree(link);
        ASSERT_TRUE(MakeFolderLink(link, scratch / L"Elsewhere")) << "this system can make no folder link";
    }

    CHeldChain chain;
    ASSERT_EQ(c.result, chain.HoldDownTo((scratch / c.folder).c_str()));
    if (c.result != ChainHeld) {
        EXPECT_FALSE(chain.IsHeld());
        if (c.result == ChainLink)
            EXPECT_TRUE(SameText(link, chain.Problem())) << chain.Problem();
        return;
    }
    EXPECT_TRUE(SameText(scratch / c.folder, chain.FolderPath())) << chain.FolderPath();
    if (c.firstHeld) {
        ASSERT_GT(chain.LevelCount(), 0);
        std::wstring first(chain.FolderPath(), chain.LevelEnd(0));
        EXPECT_TRUE(SameText(scratch / c.firstHeld, first)) << first;
    } else if (c.administratorsOnly) {
        EXPECT_EQ(0, chain.LevelCount()) << "nothing on the way is plantable";
    } else {
        EXPECT_EQ(std::wstring(L"C:\\qxt"), std::wstring(chain.FolderPath(), chain.LevelEnd(0)));
    }
    // Every folder held cannot be renamed, and so not be swapped for a link.
    for (int i = 0; i < chain.LevelCount(); ++i) {
        std::wstring folder(chain.FolderPath(), chain.LevelEnd(i));
        if (folder.size() > scratch.Path().size())
            EXPECT_FALSE(CanRename(folder)) << folder;
    }
    chain.Release();
    EXPECT_TRUE(CanRename(scratch / c.folder));
}

INSTANTIATE_TEST_SUITE_P(Ways, WayTable, ::testing::ValuesIn(kWayCases),
                         [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

// A chain asked for another folder keeps what the two ways share and lets go
// of the rest.
TEST(HeldChain, KeepsWhatTheWaysShare)
{
    ScratchFolder scratch(L"wayshare");
    MakeTree(scratch.Path(), {L"Zenqo\\A\\One\\", L"Zenqo\\B\\"});
    CHeldChain chain;
    ASSERT_EQ(ChainHeld, chain.HoldDownTo((scratch / L"Zenqo\\A\\One").c_str()));
    int shared = chain.LevelCount() - 2;
    HANDLE sharedLevel = chain.Level(shared);
    EXPECT_FALSE(CanRename(scratch / L"Zenqo\\A"));

    ASSERT_EQ(ChainHeld, chain.HoldDownTo((scratch / L"ZENQO\\b").c_str()));
    EXPECT_EQ(sharedLevel, chain.Level(shared)) << "the shared folder is not opened again";
    EXPECT_TRUE(SameText(scratch / L"Zenqo\\B", chain.FolderPath()));
    EXPECT_TRUE(CanRename(scratch / L"Zenqo\\A"));
    EXPECT_FALSE(CanRename(scratch / L"Zenqo\\B"));

    ASSERT_EQ(ChainHeld, chain.HoldDownTo((scratch / L"Zenqo").c_str()));
    EXPECT_TRUE(CanRename(scratch / L"Zenqo\\B"));
}

TEST(HeldChain, FormsThatCannotBeJudged)
{
    const wchar_t* forms[] = {L"", L"\\\\?\\C:\\Zenqo\\..\\Windows", L"\\\\.\\C:\\Zenqo", L"\\\\?\\GLOBALROOT\\x",
                              L"\\\\server"};
    for (size_t i = 0; i < sizeof(forms) / sizeof(forms[0]); ++i) {
        CHeldChain chain;
        EXPECT_EQ(ChainNotJudged, chain.HoldDownTo(forms[i])) << forms[i];
    }
    wchar_t resolved[MAX_PATH];
    ASSERT_TRUE(ResolveChainPath(L"\\\\?\\C:\\Zenqo\\Halvex\\", resolved, MAX_PATH));
    EXPECT_STREQ(L"C:\\Zenqo\\Halvex", resolved);
    ASSERT_TRUE(ResolveChainPath(L"\\\\?\\UNC\\server\\share\\Zenqo", resolved, MAX_PATH));
    EXPECT_STREQ(L"\\\\server\\share\\Zenqo", resolved);
    ASSERT_TRUE(ResolveChainPath(L"C:/Zenqo/Halvex", resolved, MAX_PATH));
    EXPECT_STREQ(L"C:\\Zenqo\\Halvex", resolved);
    ASSERT_TRUE(ResolveChainPath(L"C:\\", resolved, MAX_PATH));
    EXPECT_STREQ(L"C:\\", resolved);
}

// A desktop or menu relocated by a link resolves to where it leads.
TEST(HeldChain, ResolvesTheFolderALinkLeadsTo)
{
    ScratchFolder scratch(L"resolve");
    MakeFolders(scratch / L"Relocated\\Desktop");
    std::wstring link = scratch / L"Desktop";
    ASSERT_TRUE(MakeFolderLink(link, scratch / L"Relocated\\Desktop"));
    wchar_t resolved[MAX_PATH];
    EXPECT_TRUE(ResolveFolderLinks(link.c_str(), resolved, MAX_PATH));
    EXPECT_TRUE(SameText(scratch / L"Relocated\\Desktop", resolved)) << resolved;
    EXPECT_TRUE(ResolveFolderLinks((scratch / L"Relocated").c_str(), resolved, MAX_PATH));
    EXPECT_TRUE(SameText(scratch / L"Relocated", resolved)) << resolved;
    RemoveFolderLink(link);
}

} // namespace
