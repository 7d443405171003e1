#pragma once
// The command-line grammar: one run mode per start, and the product
// pre-selection switches that make a normal run unattended.
#include <windows.h>

enum RunMode {
    RunNormal = 0,
    RunRegisterEntry = -1,      // "/R": write the Add/Remove Programs entry
    RunChecked = -2,            // "/U": group check on old systems, then the normal run
    RunDeleteAfterExit = -3,    // "/D": wait for a process, delete a file
};

// Only the character right after the first "/" counts; anything else is a normal run.
RunMode ParseRunMode(const wchar_t* commandLine);

// TRUE when "v_meet", "v_ra" or "v_smt" stands anywhere in the text (case-sensitive).
BOOL HasProductPreselection(const wchar_t* commandLine);
