// The comparison of four snapshots: what it counts as the suite's, as a
// canary and as the rest of the machine, and which leftovers it explains.
#include <gtest/gtest.h>
#include "InventoryDiff.h"
#include "TestSupport.h"

using inventory::Comparison;
using inventory::CompareSnapshots;
using inventory::Snapshot;

namespace {

// An identity is a kind and a path joined by bars; for a value the last bar sets off the name, so
// this one is compared as "HKLM\SYSTEM\...\ENVIRONMENT\[PATH]".
const wchar_t kPathValue[] = L"value|HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment|PATH";

// The comparison cuts a value's text out between the first `: "` and the closing quote, so that
// framing must stay. The byte count is not read and need not fit the text.
std::wstring PathState(const std::wstring& text)
{
    return L"type 2, 10 bytes: \"" + text + L"\"";
}

// One machine: before, installed, after the run, after the restart.
struct Machine {
    // Each snapshot maps an identity to its state; an identity that is absent from a later
    // snapshot counts as gone.
    Snapshot before, installed, afterRun, afterRestart;
    std::vector<std::wstring> canaries, traces;
    std::string log;

    // An entry the installation added, and whether the run and the restart left it.
    void Added(const std::wstring& id, bool leftByRun, bool leftByRestart)
    {
        // Nothing goes into "before", which is what makes the entry an added one. The state is the
        // same at every step, so a canary that stays does not count as changed.
        installed[id] = L"x";
        if (leftByRun)
            afterRun[id] = L"x";
        if (leftByRestart)
            afterRestart[id] = L"x";
    }
    // An entry of the machine before the installation, as it is at each step.
    void Existing(const std::wstring& id, const std::wstring& installedState, const std::wstring& runState,
                  const std::wstring& restartState)
    {
        // An installedState of "old" makes this an entry the installation left alone; any other
        // state makes it one the installation changed. An empty run or restart state leaves the
        // entry out of that snapshot.
        before[id] = L"old";
        installed[id] = installedState;
        if (!runState.empty())
            afterRun[id] = runState;
        if (!restartState.empty())
            afterRestart[id] = restartState;
    }
    Comparison Compare() const
    {
        return CompareSnapshots(before, installed, afterRun, afterRestart, canaries, traces, log);
    }
};

// Matches a part of an entry, because the kept list appends the reason in brackets to each
// identity.
bool Holds(const std::vector<std::wstring>& entries, const std::wstring& text)
{
    for (const std::wstring& entry : entries) {
        if (entry.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

TEST(InventoryDiff, CountsTheSuiteRemovedByTheRunAndByTheRestart)
{
    Machine m;
    m.Added(L"file|C:\\Program Files (x86)\\Zenqo\\a.dll", false, false);
    m.Added(L"file|C:\\Program Files (x86)\\Zenqo\\locked.dll", true, false);
    // A pending entry keeps its kind in its place, so it is counted apart from the file it names:
    // two entries are left for the restart, and both are gone after it.
    m.Added(L"pending|\\??\\C:\\Program Files (x86)\\Zenqo\\locked.dll", true, false);
    Comparison c = m.Compare();
    EXPECT_EQ(3u, c.suiteTraces);
    EXPECT_EQ(1u, c.removedByRun);
    EXPECT_EQ(2u, c.removedAtRestart);
    EXPECT_TRUE(c.unexplained.empty());
    EXPECT_TRUE(c.changedOutside.empty());
}

TEST(InventoryDiff, ALeftoverIsExplainedOnlyByARuleTheLogNames)
{
    Machine m;
    m.Added(L"file|C:\\Program Files (x86)\\Zenqo\\qxcliun.exe", true, true);
    m.Added(L"file|C:\\Program Files (x86)\\Zenqo\\forgotten.dll", true, true);
    m.Added(L"dir|C:\\Program Files (x86)\\Zenqo", true, true);
    // Fields are parted by tabs: the third is the action, the fourth the kind, the fifth the path
    // and an optional sixth the detail. Only the action "kept" explains a leftover; "removed" for
    // a file that is still there is merely quoted in the report.
    m.log = "4\t100\tkept\tfile\tC:\\Program Files (x86)\\Zenqo\\qxcliun.exe\tthe running program's own file\r\n"
            "4\t101\tremoved\tfile\tC:\\Program Files (x86)\\Zenqo\\forgotten.dll\r\n";
    Comparison c = m.Compare();
    ASSERT_EQ(1u, c.unexplained.size());
    EXPECT_EQ(L"file|C:\\Program Files (x86)\\Zenqo\\forgotten.dll", c.unexplained[0]);
    EXPECT_NE(std::wstring::npos, c.report.find(L"the log says: removed"));
    EXPECT_TRUE(Holds(c.kept, L"qxcliun.exe  [kept: the running program's own file]"));
    // The folder holds the kept file, so it stays too.
    EXPECT_TRUE(Holds(c.kept, L"dir|C:\\Program Files (x86)\\Zenqo  [holds"));
}

TEST(InventoryDiff, ACanaryCoversItsTreeAndItsChangeIsReported)
{
    Machine m;
    // Both sides are reduced to one spelling: the view suffix is dropped here and "Wow6432Node" in
    // the snapshot's key, so both give "HKLM\SOFTWARE\QXOTHER". The listed system32 path becomes
    // the syswow64 one.
    m.canaries = {L"HKLM\\Software\\QxOther (32-bit view)", L"C:\\windows\\system32\\qxshared.dll"};
    m.Added(L"key|HKLM\\Software\\Wow6432Node\\QxOther", true, true);
    m.Added(L"value|HKLM\\Software\\Wow6432Node\\QxOther\\Sub|Name", true, false);
    // A 32-bit program's system folder is the 32-bit one.
    m.Added(L"file|C:\\windows\\syswow64\\qxshared.dll", false, false);
    Comparison c = m.Compare();
    EXPECT_EQ(3u, c.canaries);
    EXPECT_EQ(0u, c.suiteTraces);
    // The key itself is unchanged. The value vanished at the restart and the file during the run;
    // for a canary either one is a change.
    ASSERT_EQ(2u, c.changedCanaries.size());
    EXPECT_TRUE(Holds(c.changedCanaries, L"QxOther\\Sub|Name"));
    EXPECT_TRUE(Holds(c.changedCanaries, L"syswow64\\qxshared.dll"));
}

TEST(InventoryDiff, AnOwnersKeyThatHoldsTheSuitesEntriesCoversOnlyItself)
{
    Machine m;
    const std::wstring run = L"HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
    m.canaries = {L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run (32-bit view)"};
    // This trace lies below the canary key, which turns the key into a host: it then covers itself
    // and its unlisted values, but no longer its subkeys.
    m.traces = {L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run [Agent] (32-bit view)"};
    m.Added(L"key|" + run, true, true);
    m.Added(L"value|" + run + L"|Agent", false, false);       // the suite's, listed
    m.Added(L"value|" + run + L"|OtherTray", true, true);     // the owner's own value
    m.Added(L"key|" + run + L"\\ZenqoLeft", true, true);       // below it, not the owner's
    Comparison c = m.Compare();
    EXPECT_TRUE(c.changedCanaries.empty());
    // The key and OtherTray. Agent is a listed trace and ZenqoLeft a subkey, so both count as the
    // suite's, and only the latter is still there.
    EXPECT_EQ(2u, c.canaries);
    ASSERT_EQ(1u, c.unexplained.size());
    EXPECT_EQ(L"key|" + run + L"\\ZenqoLeft", c.unexplained[0]);
}

TEST(InventoryDiff, ACanaryProductCoversItsRecordsInTheInstallersStores)
{
    Machine m;
    // The code is also sought in its packed form: 1D2C3B4A turns into A4B3C2D1, 4222 into 2224,
    // and the last two groups swap each pair of digits, so 8333 becomes 3833. A canary record is
    // found by either form in any part of its place, a value's name included.
    m.canaries = {L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1D2C3B4A-1111-4222-8333-944455556666} "
                  L"(32-bit view)"};
    m.Added(L"key|HKLM\\Software\\Classes\\Installer\\Products\\A4B3C2D1111122243833494455556666", true, true);
    m.Added(L"value|HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components\\"
            L"0123456789ABCDEF0123456789ABCDEF|A4B3C2D1111122243833494455556666", true, true);
    m.Added(L"product|{1D2C3B4A-1111-4222-8333-944455556666}", true, true);
    // The suite's own per-user upgrade code, planted to name the canary product: the suite's, and it goes.
    const std::wstring planted = L"HKU\\S-1-5-21-0-0-0-1000\\Software\\Microsoft\\Installer\\UpgradeCodes\\"
                                 L"7E57C0DE000000000000000000000100";
    // Listed under HKCU while the snapshot has the key under HKU, so the counts below need
    // CurrentUserHive() to name the hive used in "planted". The listing is checked before the
    // product code; without it the planted value would count as a canary.
    m.traces = {L"HKCU\\Software\\Microsoft\\Installer\\UpgradeCodes\\7E57C0DE000000000000000000000100"};
    m.Added(L"key|" + planted, false, false);
    m.Added(L"value|" + planted + L"|A4B3C2D1111122243833494455556666", false, false);
    Comparison c = m.Compare();
    EXPECT_EQ(3u, c.canaries);
    EXPECT_EQ(2u, c.suiteTraces);
    EXPECT_TRUE(c.unexplained.empty());
    EXPECT_TRUE(c.changedCanaries.empty());
}

TEST(InventoryDiff, SpoolerCanariesCoverTheirRegistryMirror)
{
    Machine m;
    // Each line stands for several places: the printer also for its key under Print\Printers, the
    // driver for its spooler entry and its key in both the x86 and the x64 environment.
    m.canaries = {L"printer Other Printer", L"driver Other Driver"};
    m.Added(L"printer|Other Printer", true, true);
    m.Added(L"key|HKLM\\System\\CurrentControlSet\\Control\\Print\\Printers\\Other Printer", true, true);
    m.Added(L"driver|Windows NT x86|Other Driver", true, true);
    m.Added(L"key|HKLM\\System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\"
            L"Other Driver", true, true);
    m.Added(L"printer|Zenqo Printer", true, true);
    Comparison c = m.Compare();
    EXPECT_EQ(4u, c.canaries);
    ASSERT_EQ(1u, c.unexplained.size());
    EXPECT_EQ(L"printer|Zenqo Printer", c.unexplained[0]);
}

// The state after the restart also serves as the state after the run; "explained" means that no
// entry is left without a reason.
struct PathCase {
    const char* name;
    const wchar_t* installed;
    const wchar_t* afterRestart;
    bool explained;
};

// Every case starts from "C:\win" before the installation. Entries are compared in upper case
// without trailing backslashes or spaces, so "C:\Other\" still matches the canary "C:\Other". In
// the last case neither text holds a semicolon, so the list rule does not apply and the value
// stays unexplained.
const PathCase kPathCases[] = {
    {"OnlyTheCanaryEntryStays", L"C:\\win;C:\\Zenqo\\319\\;C:\\Other", L"C:\\win;C:\\Other", true},
    {"TheCanaryWithItsBackslash", L"C:\\win;C:\\Zenqo\\;C:\\Other", L"C:\\win;C:\\Other\\", true},
    {"ASuiteEntryStays", L"C:\\win;C:\\Zenqo\\;C:\\Other", L"C:\\win;C:\\Zenqo\\;C:\\Other", false},
    {"AnEntryOfBeforeIsLost", L"C:\\win;C:\\Zenqo\\;C:\\Other", L"C:\\Other", false},
};

class PathValue : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathValue, IsExplainedWhenItHoldsWhatItHeldBeforeAndCanaryEntriesOnly)
{
    const PathCase& param = GetParam();
    Machine m;
    m.canaries = {L"Path entry C:\\Other"};
    m.Existing(kPathValue, PathState(param.installed), PathState(param.afterRestart), PathState(param.afterRestart));
    // Replaces the "old" that Existing() stored. The list rule needs a quoted text here; from
    // "old" it would read one empty entry and report that as lost.
    m.before[kPathValue] = PathState(L"C:\\win");
    Comparison c = m.Compare();
    EXPECT_EQ(param.explained, c.unexplained.empty()) << std::string(c.report.begin(), c.report.end());
    // The installation changed the value, so it is judged as a trace of the suite and not as part
    // of the machine as it was.
    EXPECT_TRUE(c.changedOutside.empty());
}

// The case names become parts of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, PathValue, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(InventoryDiff, AFileTheRunWritesIntoTheSuitesFolderIsALeftover)
{
    Machine m;
    m.Added(L"dir|C:\\Program Files (x86)\\Zenqo", true, true);
    m.Added(L"file|C:\\Program Files (x86)\\Zenqo\\qxcliun.exe", true, true);
    m.log = "4\t1\tkept\tfile\tC:\\Program Files (x86)\\Zenqo\\qxcliun.exe\tthe running program's own file\r\n";
    // Set directly, since Added() would also put the file into "installed". Its parent folder was
    // added by the installation, which makes the file a leftover of the suite instead of a change
    // elsewhere.
    m.afterRestart[L"file|C:\\Program Files (x86)\\Zenqo\\status.log"] = L"x";
    Comparison c = m.Compare();
    ASSERT_EQ(1u, c.unexplained.size());
    EXPECT_EQ(L"file|C:\\Program Files (x86)\\Zenqo\\status.log", c.unexplained[0]);
    EXPECT_TRUE(c.changedOutside.empty());
}

// The report names every place as the removal log does (the kind in the log's
// words, keys with their root and view, values as "key\[name]") and in the
// case the machine has it.
TEST(InventoryDiff, TheReportNamesPlacesAsTheLogDoesInTheirOwnCase)
{
    Machine m;
    // Taken from the running account, so that the report rewrites this hive to "HKCU" and the
    // value meets the log's line.
    const std::wstring user = inventory::CurrentUserHive();
    // Only the subkey is a canary; its parent QxOther counts as the suite's and is explained by
    // holding it.
    m.canaries = {L"HKLM\\Software\\QxOther\\Keep (32-bit view)"};
    m.Added(L"key|HKLM\\Software\\Wow6432Node\\QxOther", true, true);
    m.Added(L"key|HKLM\\Software\\Wow6432Node\\QxOther\\Keep", true, true);
    m.Added(L"value|" + user + L"\\Software\\Zenqo|Tray", true, true);
    m.Added(L"dir|C:\\Program Files (x86)\\Zenqo\\Connect", true, true);
    // The log says "folder" where the snapshot says "dir"; they still match, because the place of
    // a file, folder, key or value carries no kind.
    m.log = "6\t1\tkept\tvalue\tHKCU\\Software\\Zenqo\\[Tray]\tkept for the test\r\n"
            "3\t2\tkept\tfolder\tC:\\Program Files (x86)\\Zenqo\\Connect\tCONNECT\r\n";
    Comparison c = m.Compare();
    EXPECT_TRUE(c.unexplained.empty()) << qxtest::ToUtf8(c.report);
    for (const wchar_t* line : {
             L"  kept         key HKLM(32)\\Software\\QxOther  [holds HKLM(32)\\Software\\QxOther\\Keep, which stays]\n",
             L"  kept         value HKCU\\Software\\Zenqo\\[Tray]  [kept: kept for the test]\n",
             L"  kept         folder C:\\Program Files (x86)\\Zenqo\\Connect  [kept: CONNECT]\n"})
        EXPECT_NE(std::wstring::npos, c.report.find(line)) << qxtest::ToUtf8(line) << qxtest::ToUtf8(c.report);
    // Matching works on upper-case places without the node; neither that form nor the snapshot's
    // raw path may reach the reader.
    EXPECT_EQ(std::wstring::npos, c.report.find(L"Wow6432Node"));
    EXPECT_EQ(std::wstring::npos, c.report.find(L"QXOTHER"));
}

TEST(InventoryDiff, AnyChangeToTheMachineAsItWasIsReported)
{
    Machine m;
    // Entries the installation left alone are judged by their state after the restart, so this
    // loss is reported although the run left the file in place.
    m.Existing(L"file|C:\\users\\root\\Documents\\report.doc", L"old", L"old", L"");
    m.Existing(L"value|HKLM\\Software\\Other|Setting", L"old", L"old", L"old");
    // In neither earlier snapshot, and its folder is not one the installation added, so it counts
    // as a change to the machine.
    m.afterRestart[L"file|C:\\windows\\new.txt"] = L"x";
    Comparison c = m.Compare();
    ASSERT_EQ(2u, c.changedOutside.size());
    EXPECT_TRUE(Holds(c.changedOutside, L"report.doc"));
    EXPECT_TRUE(Holds(c.changedOutside, L"new.txt"));
}

} // namespace
