#include "registry/InformationHolds.h"
#include "util/BoundedText.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"

namespace {

const int kHeldPathChars = 512;

const InformationKeyRow* RowOf(InformationKey key)
{
    for (int i = 0; i < g_informationKeyCount; ++i) {
        if (g_informationKeys[i].key == key)
            return &g_informationKeys[i];
    }
    return NULL;
}

} // namespace

CInformationHolds::CInformationHolds()
{
    ZeroMemory(holds, sizeof(holds));
}

void CInformationHolds::HoldAll()
{
    ZeroMemory(holds, sizeof(holds));
    for (int i = 0; i < g_informationKeyCount; ++i)
        holds[g_informationKeys[i].key].held = TRUE;
}

BOOL CInformationHolds::IsHeld(InformationKey key) const
{
    return key > InfoNone && key < kInformationKeyLimit && holds[key].held;
}

InformationKey CInformationHolds::HeldAt(HKEY root, const wchar_t* path) const
{
    if (!path)
        return InfoNone;
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& row = g_informationKeys[i];
        wchar_t held[kHeldPathChars];
        if (row.root == root && IsHeld(row.key) && JoinPath(held, kHeldPathChars, row.tree, row.name)
            && EqualsIgnoreCaseInvariant(held, path))
            return row.key;
    }
    return InfoNone;
}

InformationKey CInformationHolds::HeldBelow(HKEY root, const wchar_t* tree, const wchar_t* name) const
{
    if (!tree || !name)
        return InfoNone;
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& row = g_informationKeys[i];
        if (row.root == root && IsHeld(row.key) && EqualsIgnoreCaseInvariant(row.tree, tree)
            && EqualsIgnoreCaseInvariant(row.name, name))
            return row.key;
    }
    return InfoNone;
}

BOOL CInformationHolds::HoldsBelow(HKEY root, const wchar_t* tree) const
{
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& row = g_informationKeys[i];
        if (row.root == root && IsHeld(row.key) && tree && EqualsIgnoreCaseInvariant(row.tree, tree))
            return TRUE;
    }
    return FALSE;
}

void CInformationHolds::NoteHeldBack(InformationKey key, BOOL tree, int keepRule)
{
    if (!IsHeld(key))
        return;
    HeldBack& left = holds[key].left;
    // The first deletion's rule is the one its release carries out.
    if (!left.key) {
        left.key = TRUE;
        left.keyRule = keepRule;
    }
    if (tree && !left.tree) {
        left.tree = TRUE;
        left.treeRule = keepRule;
    }
}

BOOL CInformationHolds::Release(InformationKey key, HeldBack* left)
{
    ZeroMemory(left, sizeof(*left));
    const InformationKeyRow* row = RowOf(key);
    if (!row || !IsHeld(key))
        return FALSE;
    holds[key].held = FALSE;
    left->key = holds[key].left.key;
    left->keyRule = holds[key].left.keyRule;
    holds[key].left.key = FALSE;
    if (HoldsBelow(row->root, row->tree))
        return TRUE;
    // The last hold below the tree: a deletion of the tree that any of its
    // keys held back goes now.
    for (int i = 0; i < g_informationKeyCount; ++i) {
        const InformationKeyRow& other = g_informationKeys[i];
        HeldBack& otherLeft = holds[other.key].left;
        if (other.root != row->root || !EqualsIgnoreCaseInvariant(other.tree, row->tree) || !otherLeft.tree)
            continue;
        if (!left->tree) {
            left->tree = TRUE;
            left->treeRule = otherLeft.treeRule;
        }
        otherLeft.tree = FALSE;
    }
    return TRUE;
}

void CUnInstallDlg::ReleaseInformationKey(InformationKey key)
{
    const InformationKeyRow* row = RowOf(key);
    HeldBack left;
    if (!row || !informationHolds.Release(key, &left))
        return;
    // What was left is deleted as the clean-up would have deleted it, whatever
    // record filter the releasing stage has set.
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    wchar_t path[kHeldPathChars];
    if (left.key && JoinPath(path, kHeldPathChars, row->tree, row->name))
        DeleteRegTree(row->root, path, 0, static_cast<RegKeepRule>(left.keyRule));
    if (left.tree)
        DeleteRegTree(row->root, row->tree, 0, static_cast<RegKeepRule>(left.treeRule));
}
