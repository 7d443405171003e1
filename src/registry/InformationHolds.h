#pragma once
// The removal's holds on the suite's information keys (suitedata/InformationKeys.h).
// They are taken when the removal starts. While a key is held, the recursive
// key deletion (CUnInstallDlg::DeleteRegTree) leaves it, whether it is asked
// to delete the key itself or the tree above it (the tree's other keys go);
// it notes what it left and under which keep rule. The stage that has read
// the key releases it (CUnInstallDlg::ReleaseInformationKey): what a deletion
// left goes then, the key and, once nothing else below it is held, its tree.
#include <windows.h>
#include "suitedata/InformationKeys.h"

// What a hold made a deletion leave.
struct HeldBack {
    BOOL key;       // the key itself, under keyRule
    BOOL tree;      // its tree, under treeRule (the tree's other keys went)
    int keyRule;    // RegKeepRule
    int treeRule;
};

class CInformationHolds {
public:
    CInformationHolds();
    virtual ~CInformationHolds() {}

    void HoldAll();
    BOOL IsHeld(InformationKey key) const;
    // The held key that root\path names, or InfoNone.
    InformationKey HeldAt(HKEY root, const wchar_t* path) const;
    // The held key named name directly below root\tree, or InfoNone.
    InformationKey HeldBelow(HKEY root, const wchar_t* tree, const wchar_t* name) const;
    // Whether any key directly below root\tree is held.
    BOOL HoldsBelow(HKEY root, const wchar_t* tree) const;

    // A deletion left key: its own deletion (tree FALSE) or its tree's.
    void NoteHeldBack(InformationKey key, BOOL tree, int keepRule);
    // Ends the hold on key; FALSE when it was not held. *left: the key when a
    // deletion left it, and its tree when this was the last hold below it and
    // a deletion of the tree was held back.
    BOOL Release(InformationKey key, HeldBack* left);

private:
    struct Hold {
        BOOL held;
        HeldBack left;
    };
    Hold holds[kInformationKeyLimit];
};
