#pragma once
// One level of a folder walk, held open while its entries are listed and
// deleted. It is opened without FILE_SHARE_DELETE, so that it cannot be
// renamed, and so not be swapped for a link, until it is closed; the reparse
// point itself is opened, never what it points to.
#include <windows.h>
#include "util/Owners.h"

enum HeldKind {
    HeldFolder,
    HeldLink,
    HeldNoFolder,
};

class CHeldFolder {
public:
    CHeldFolder();
    // FALSE when the folder cannot be opened; IsMissing then tells whether it is gone.
    BOOL Open(const wchar_t* folder);
    BOOL IsOpen() const { return handle.IsValid(); }
    HANDLE Handle() const { return handle.Get(); }
    BOOL IsMissing() const;
    // What the handle says is held: a link (see CountsAsLink), a plain folder,
    // or no folder at all. Systems without the handle query fall back to the
    // path test of folder. Under Wine a handle opened on a folder link follows
    // it and says "folder": callers ask the path as well.
    HeldKind Kind(const wchar_t* folder) const;
    void Close() { handle.Close(); }

private:
    CHandleOwner handle;
    DWORD error;
};
