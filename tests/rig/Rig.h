#pragma once
// The simulated Zenqo suite ("the rig"): lays the suite's traces into the
// prefix as its installers would, with canaries that the uninstaller must
// leave alone, and lists what is there. The rig is made of parts; each part
// installs its traces and reports them for the inventory.
#include <string>
#include <vector>

namespace rig {

struct Trace {
    std::wstring part;          // the rig part it belongs to
    std::wstring what;          // a path, a key, a service ...
    bool present;
    bool canary;                // must survive the uninstall
};

struct RigPart {
    const wchar_t* name;
    bool (*install)();          // lays the part's traces; false on failure
    void (*inventory)(std::vector<Trace>* traces);
};

// All parts, in installation order.
const std::vector<RigPart>& RigParts();

bool InstallPart(const std::wstring& name);
bool InstallAll();
std::vector<Trace> Inventory();

// ---- places --------------------------------------------------------------

// The 32-bit Program Files folder ("C:\Program Files (x86)" on 64-bit Windows),
// where the suite's 32-bit installers put it.
std::wstring ProgramFilesX86();
// ProgramFilesX86() + "\Zenqo": the suite folder that holds the uninstaller.
std::wstring SuiteFolder();
std::wstring UninstallerPath();
// The folder of the test programs, helpers and packages (C:\qxtest).
std::wstring TestFiles();
// A file of the suite that a still running suite program would hold open, so
// that the uninstaller has to leave it for the next start; "" when the rig has none.
std::wstring InUseFile();

// ---- helpers for parts -------------------------------------------------------

void AddFileTrace(std::vector<Trace>* traces, const wchar_t* part, const std::wstring& path, bool canary = false);
void AddKeyTrace(std::vector<Trace>* traces, const wchar_t* part, void* root, const std::wstring& key,
                 unsigned long view, bool canary = false);

} // namespace rig
