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
