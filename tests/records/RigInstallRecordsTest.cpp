// The rig part of the install records: what it lays is there, and the two
// record passes do with it what a full run relies on.
#include "RecordsFixture.h"
#include "../remoteaccess/AgentTestSupport.h"
#include "Rig.h"
#include "RigLargeRecords.h"

namespace rig {
extern const RigPart kInstallRecordsPart;
}

using namespace qxtest;

namespace {

class RigInstallRecords : public RecordsFixture {
protected:
    void TearDown() override
    {
        // Everything the part laid, and the folders it made when they are empty then.
        std::vector<rig::Trace> traces;
        rig::kInstallRecordsPart.inventory(&traces);
        for (size_t i = 0; i < traces.size(); ++i) {
            std::wstring path = traces[i].what;
            if (path.size() < 3 || path[1] != L':')
                continue;
            DeleteFileW(path.c_str());
            for (size_t slash = path.find_last_of(L'\\'); slash != std::wstring::npos && slash > 0;
                 slash = path.find_last_of(L'\\')) {
                path.erase(slash);
                if (path.size() <= rig::ProgramFilesX86().size()
                    || path == rig::ProgramFilesX86() + L"\\Common Files" || !RemoveDirectoryW(path.c_str()))
                    break;
            }
        }
        RemoveTree(rig::SuiteFolder());
        agenttest::DeleteServiceIfPresent(agenttest::kDriverService);
        RecordsFixture::TearDown();
    }
    const rig::Trace* Find(const std::vector<rig::Trace>& traces, const std::wstring& ending)
    {
        for (size_t i = 0; i < traces.size(); ++i) {
            const std::wstring& what = traces[i].what;
            if (what.size() >= ending.size() && what.compare(what.size() - ending.size(), ending.size(), ending) == 0)
                return &traces[i];
        }
        return NULL;
    }
};

TEST_F(RigInstallRecords, RecordPassesRemoveWhatOnlyTheRecordsNameAndKeepTheCanaries)
{
    ASSERT_TRUE(rig::kInstallRecordsPart.install());
    std::vector<rig::Trace> before;
    rig::kInstallRecordsPart.inventory(&before);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(before[i].present) << std::string(before[i].what.begin(), before[i].what.end());

    CollectInstallLocations(dlg);
    EXPECT_EQ(3, dlg->installLocations.GetCount());     // the Outlook record set is passed over
    Remove(1);
    Remove(2);

    std::vector<rig::Trace> after;
    rig::kInstallRecordsPart.inventory(&after);
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i].canary)
            EXPECT_TRUE(after[i].present) << std::string(after[i].what.begin(), after[i].what.end());
    }
    const wchar_t* gone[] = {L"\\Norvalink\\nvrecord.dll", L"\\Norvalink\\nvraconf.dll", L"\\qxhalvex.exe",
                             L"\\drivers\\qxnt40k.sys", L"service QXNT40K"};
    for (size_t i = 0; i < sizeof(gone) / sizeof(gone[0]); ++i) {
        const rig::Trace* trace = Find(after, gone[i]);
        ASSERT_TRUE(trace != NULL) << i;
        EXPECT_FALSE(trace->present) << std::string(trace->what.begin(), trace->what.end());
    }
    // The "350" record keeps its own file.
    const rig::Trace* notes = Find(after, L"\\qxnotes350.dll");
    ASSERT_TRUE(notes != NULL);
    EXPECT_TRUE(notes->present);
    EXPECT_TRUE(dlg->outlookRecordSeen);
    EXPECT_EQ(0, dlg->pendingDeletions.GetCount());
}

// A large installation: 5,000 file values in the records. Both passes of a
// run, from the copy of the records a run takes, delete every file that only
// the records they walk list, and leave every file that a staying record lists.
class RigLargeRecordTree : public RecordsFixture {
protected:
    void TearDown() override
    {
        rig::RemoveLargeRecordTree();
        RemoveTree(rig::SuiteFolder());
        RecordsFixture::TearDown();
    }
};

TEST_F(RigLargeRecordTree, NothingThatShouldGoIsLeftAtFiveThousandFileValues)
{
    rig::LargeRecordTree tree;
    ASSERT_TRUE(rig::InstallLargeRecordTree(5000, &tree));
    ASSERT_EQ(5000, tree.fileValues);
    dlg->suiteSnapshot.Take();

    Remove(1);
    Remove(2);

    size_t left = 0;
    for (size_t i = 0; i < tree.removed.size(); ++i) {
        if (FileExists(tree.removed[i]) && left++ < 5)
            ADD_FAILURE() << "left behind: " << std::string(tree.removed[i].begin(), tree.removed[i].end());
    }
    EXPECT_EQ(0u, left) << "of " << tree.removed.size();
    size_t lost = 0;
    for (size_t i = 0; i < tree.kept.size(); ++i) {
        if (!FileExists(tree.kept[i]) && lost++ < 5)
            ADD_FAILURE() << "shared file deleted: " << std::string(tree.kept[i].begin(), tree.kept[i].end());
    }
    EXPECT_EQ(0u, lost) << "of " << tree.kept.size();
    EXPECT_EQ(0, dlg->pendingDeletions.GetCount());
}

} // namespace
