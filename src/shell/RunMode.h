#pragma once
// The command-line grammar: one run mode per start, the product
// pre-selection switches that make a normal run unattended, and the
// deployment switch that lets a normal run end by itself.
#include <windows.h>

enum RunMode {
    RunNormal = 0,
    RunRegisterEntry = -1,      // "/R": write the Add/Remove Programs entry
    RunChecked = -2,            // "/U": group check on old systems, then the normal run
    RunDeleteAfterExit = -3,    // "/D": wait for a process, delete a file
    RunUsage = -4,              // "/?": the usage box, nothing removed
};

// Only the character right after the first "/" counts; anything else is a
// normal run ("/quiet" begins with "/q": a normal run).
RunMode ParseRunMode(const wchar_t* commandLine);

// TRUE when "v_meet", "v_ra" or "v_smt" stands anywhere in the text (case-sensitive).
BOOL HasProductPreselection(const wchar_t* commandLine);

// TRUE when "/quiet" stands as a whole word (between the text's ends or white
// space) anywhere in the text, in any case: Windows Installer's spelling,
// which deployment tools pass. It counts in the normal run only.
BOOL HasDeploymentSwitch(const wchar_t* commandLine);
