#pragma once
// Compares the snapshots taken before the suite was installed, after it was
// installed, after the uninstaller's run and after the restart, and says what
// the suite added, what the run removed, what is left and why (from the
// removal log), and which canaries or other entries of the machine changed.
#include "MachineSnapshot.h"
#include <string>
#include <vector>

namespace inventory {

struct Comparison {
    size_t suiteTraces;                      // entries the installation added or changed, canaries aside
    size_t canaries;
    size_t removedByRun;                     // gone (or restored) after the run
    size_t removedAtRestart;                 // gone (or restored) only after the restart
    std::vector<std::wstring> kept;          // left after the restart, with the rule that keeps it
    std::vector<std::wstring> unexplained;   // left after the restart with no rule
    std::vector<std::wstring> changedCanaries;
    std::vector<std::wstring> changedOutside; // entries of the machine before the installation that changed
    std::wstring report;                     // all of it, readable
};

// canaryPaths: the rig's canaries, as the rig lists them ("C:\...", "HKLM\key (32-bit view)",
// "HKCU\key value NAME", "HKLM\key [NAME]", "printer NAME", "service NAME", "Path entry TEXT" ...);
// an Uninstall\{code} key also covers that product's records in Windows Installer's stores.
// tracePaths: the suite's own traces as the rig lists them: a canary key that
// holds some of them (another owner's key where the suite put entries) covers
// only itself and its own values.
// removalLog: the text of the run's removal log ("" when the run had none).
Comparison CompareSnapshots(const Snapshot& before, const Snapshot& installed, const Snapshot& afterRun,
                            const Snapshot& afterRestart, const std::vector<std::wstring>& canaryPaths,
                            const std::vector<std::wstring>& tracePaths, const std::string& removalLog);

} // namespace inventory
