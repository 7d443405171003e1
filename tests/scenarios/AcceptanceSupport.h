#pragma once
// What the whole-suite acceptance runs share: the removal log of the runs a
// test starts, the held files of running suite programs, an unattended run to
// its end, and the judgement of a snapshot comparison.
#include <windows.h>
#include <string>
#include <vector>
#include "InventoryDiff.h"
#include "ScenarioSupport.h"

namespace acceptance {

// The removal log of the runs the test starts (ScenarioSupport.h).
using scenario::RemovalLogFile;

// The rig's canaries (with extra ones a test lays) and the suite's traces, as the comparison takes them.
void RigTraceLists(std::vector<std::wstring>* canaries, std::vector<std::wstring>* suite);

// Keeps a comparison and its log for a reader: the test program's runner
// copies C:\qxtest\keep out of the prefix.
void KeepComparison(const std::wstring& name, const inventory::Comparison& comparison, const std::string& log);

// One entry a line, indented.
std::string Lines(const std::vector<std::wstring>& entries);

// Zero unexplained leftovers, zero changed canaries, nothing else of the machine changed.
void ExpectClean(const inventory::Comparison& comparison);

// The removal log's summary against the comparison: no failure where nothing
// is left unexplained, a restart needed where the restart removed something,
// and every rule that the comparison cites for a leftover counted.
void ExpectTheSummaryMatches(const inventory::Comparison& comparison, const std::string& log);

// The agent's and the meeting client's files, which running programs of the
// suite hold open, so that a run must leave them for the restart.
std::vector<std::wstring> HeldFiles();

// Starts the run (from the suite folder, or from a copy elsewhere) unattended,
// waits for its end, presses "Finish" and answers the restart prompt with
// "Restart Later" when one comes.
void RunUnattendedToTheEnd(const std::wstring& copy, bool* promptShown);

} // namespace acceptance
