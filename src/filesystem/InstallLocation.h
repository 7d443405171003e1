#pragma once
// What a suite folder holds, and one entry of the install-location list.
#include <windows.h>

// Five flags, all 0 at start, in this order.
struct LocationContents {
    BOOL hasOtherContent;       // meeting applications or other suite content
    BOOL has319;                // the remote-access agent's version folder
    BOOL has350;                // the 350 product line
    BOOL hasProductivityTools;
    BOOL hasDocumentSuite;
};

// An install folder recorded by the suite's installers ("DefInstallDir").
struct InstallLocation {
    wchar_t* path;              // heap string owned by the item
    LocationContents contents;
};

// What a suite folder holds, as its name tells (for an install location, its path).
enum SuiteFolderKind {
    SuiteFolderOther = 1,           // meeting applications or other suite content
    SuiteFolderAgent,               // "319", the remote-access agent
    SuiteFolder350,                 // "350"
    SuiteFolderDocumentSuite,       // "Document Suite"
    SuiteFolderProductivityTools,   // "Productivity Tools"
    SuiteFolderPlayer,              // "500" while the player is installed
};

// The first of "319", "350", "Document Suite" (only when documentSuiteCounts)
// and "Productivity Tools" that name holds; failing those "500" when the
// player is installed (asked only then); else SuiteFolderOther.
SuiteFolderKind ClassifySuiteFolderName(const wchar_t* name, BOOL documentSuiteCounts);
// "Document Suite" or else "Productivity Tools"; else SuiteFolderOther.
SuiteFolderKind ClassifyToolsFolderName(const wchar_t* name);
// The flag of contents that a kind sets; NULL for the player's folder, which sets none.
BOOL* ContentsFlagOf(LocationContents* contents, SuiteFolderKind kind);
