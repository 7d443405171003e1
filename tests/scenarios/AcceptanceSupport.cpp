/*
 * Drives one uninstaller run and judges what it left behind. A test lays the rig, locks the files
 * listed here, runs the uninstaller through its windows, then passes the snapshot comparison and
 * the removal log text to the checks. The checks use gtest expectations, so one failed check does
 * not hide the others. No state is kept between calls; rig contents and files are read afresh each
 * time.
 */
#include "AcceptanceSupport.h"
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"

using namespace qxtest;

namespace acceptance {

namespace {

const int kRestartLater = 2;

// The report's lines of the leftovers without a rule, with what the log said of them.
std::string UnexplainedLines(const inventory::Comparison& comparison)
{
    std::string text;
    for (const std::wstring& line : Split(comparison.report, L'\n')) {
        if (line.find(L"UNEXPLAINED") != std::wstring::npos)
            text += ToUtf8(line) + "\n";
    }
    return text;
}

} // namespace


// Appends to both lists without clearing them, so a caller can put its own canaries in first.
void RigTraceLists(std::vector<std::wstring>* canaries, std::vector<std::wstring>* suite)
{
    for (const rig::Trace& trace : rig::Inventory())
        (trace.canary ? canaries : suite)->push_back(trace.what);
}

void KeepComparison(const std::wstring& name, const inventory::Comparison& comparison, const std::string& log)
{
    std::wstring folder = TestBinFile(L"keep");
    MakeFolders(folder);
    WriteTextFile(folder + L"\\" + name + L"-comparison.txt", ToUtf8(comparison.report));
    WriteTextFile(folder + L"\\" + name + L"-removal.log", log);
}

std::string Lines(const std::vector<std::wstring>& entries)
{
    std::string text;
    for (const std::wstring& entry : entries)
        text += "  " + ToUtf8(entry) + "\n";
    return text;
}

// The two counts at the end keep an empty trace list from passing as a clean result.
void ExpectClean(const inventory::Comparison& comparison)
{
    EXPECT_TRUE(comparison.unexplained.empty()) << "left without a rule:\n" << UnexplainedLines(comparison);
    EXPECT_TRUE(comparison.changedCanaries.empty()) << "canaries changed:\n" << Lines(comparison.changedCanaries);
    EXPECT_TRUE(comparison.changedOutside.empty()) << "other entries changed:\n" << Lines(comparison.changedOutside);
    EXPECT_GT(comparison.suiteTraces, 0u);
    EXPECT_GT(comparison.canaries, 0u);
}

// Searches from the end, so with several summaries in the log the last one is judged. When
// something is unexplained, any failure count is accepted.
void ExpectTheSummaryMatches(const inventory::Comparison& comparison, const std::string& log)
{
    std::wstring text = FromUtf8(log);
    size_t at = text.rfind(L"# summary: ");
    ASSERT_NE(std::wstring::npos, at) << "the log has no summary";
    std::wstring summary = text.substr(at, text.find(L'\r', at) - at);
    EXPECT_NE(std::wstring::npos, summary.find(comparison.unexplained.empty() ? L", failed 0," : L", failed "))
        << ToUtf8(summary);
    EXPECT_NE(std::wstring::npos,
              summary.find(comparison.removedAtRestart ? L"restart needed: yes" : L"restart needed: no"))
        << ToUtf8(summary);
    EXPECT_NE(std::wstring::npos, summary.find(L", exit code 0")) << ToUtf8(summary);
    for (const std::wstring& kept : comparison.kept) {
        size_t rule = kept.find(L"  [kept: ");
        if (rule == std::wstring::npos)
            continue;
        // The marker is 9 characters long and the entry's last character is dropped too: in "x
        // [kept: shared]", rule is 1 and the size 17, so 6 characters from position 10 give
        // "shared".
        std::wstring name = kept.substr(rule + 9, kept.size() - rule - 10);
        EXPECT_NE(std::wstring::npos, text.find(L": " + name + L"\r\n", at))
            << "the summary does not count " << ToUtf8(name);
    }
}

std::vector<std::wstring> HeldFiles()
{
    std::vector<std::wstring> files;
    if (!rig::InUseFile().empty())
        files.push_back(rig::InUseFile());
    std::wstring agent = rig::SuiteFolder() + L"\\319\\RaPanel.exe";
    if (FileExists(agent))
        files.push_back(agent);
    return files;
}

// A failed ASSERT returns from this function only, possibly before promptShown is written, so
// callers set it to false first.
void RunUnattendedToTheEnd(const std::wstring& copy, bool* promptShown)
{
    scenario::UninstallerRun run;
    ASSERT_TRUE(copy.empty() ? run.Start(L"v_meet") : run.StartCopy(copy, L"v_meet"));
    HWND page = run.WaitMainPage(120000);
    ASSERT_TRUE(page != NULL);
    ASSERT_TRUE(run.WaitFinished(page, 180000));
    PressButton(page, IDC_FINISH);
    HWND prompt = WaitForUninstallerDialog(run.Pid(), RestartPrompt, 5000);
    *promptShown = prompt != NULL;
    // Declining the restart leaves the pending deletions in place, so the caller can take a
    // snapshot before it simulates the restart.
    if (prompt)
        PressButton(prompt, kRestartLater);
    ASSERT_TRUE(run.Wait(30000));
    EXPECT_EQ(0u, run.ExitCode());
}

} // namespace acceptance
