#pragma once
// The suite's keys that removal steps still read after the registration
// clean-up has begun deleting the trees that hold them. The clean-up leaves
// each of them, and so the tree above it, until the stage that reads it is
// done: a removal ended before then leaves the next run what it needs.
#include <windows.h>

enum InformationKey {
    InfoNone = 0,
    InfoInstallRecords,     // the install records: detection, stages 1 to 5 and the PATH of stage 7
    InfoQxasTool,           // the authoring tool's uninstaller, started in stage 2
    InfoRecorderPlayback,   // the recorder player's files and the tools' uninstallers, stage 2
    InfoSmtList,            // the SMT component's extra shortcut files, stage 6
    InfoSmtTitle,           // the SMT component's shortcut name, stage 6
    InfoPlayerMachine,      // the network-recording player's mark: detection, and stage 6's choice
    InfoPlayerUser,
    kInformationKeyLimit,   // one past the last key
};

// Columns: the key, its root, the tree the clean-up deletes whole, the key's
// name directly below the tree.
struct InformationKeyRow {
    InformationKey key;
    HKEY root;
    const wchar_t* tree;
    const wchar_t* name;
};

extern const InformationKeyRow g_informationKeys[];
extern const int g_informationKeyCount;
