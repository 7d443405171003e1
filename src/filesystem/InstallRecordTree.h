#pragma once
// An in-memory copy of the suite's install-record tree, HKEY_LOCAL_MACHINE
// "Software\NORVALINK\Deinstall" in the 32-bit view: groups, record sets and
// records, with each record's values. The copy is read with the buffers and
// time windows of the live walks, so a walk over it meets what a walk over the
// registry would have met at the time of the copy, failures included.
//
// Keys are opened relative to their parent, never through a composed path, so
// that long names cannot produce a cut path that opens some other key.
#include <windows.h>
#include "filesystem/RemoveArray.h"

const int kRecordNameChars = 256;       // key names
const int kRecordValueChars = 260;      // value names and data

struct RecordValue {
    wchar_t name[kRecordValueChars];
    // Whether the value's data fitted the 260-character buffer. The removal
    // walk reads names and data and ends a record's values at the first value
    // whose data does not fit; the sharing test reads names only and goes on.
    BOOL dataRead;
    wchar_t data[kRecordValueChars + 1]; // one more for the terminator a REG_SZ may lack
};

// One key of the tree. Only records (the third level) carry values.
struct RecordKey {
    wchar_t name[kRecordNameChars];
    BOOL opened;                // FALSE when the key could not be opened for reading
    // FALSE when its children (or a record's values) were not all read: the
    // copy's time window ran out, or memory did, before the last one.
    BOOL complete;
    CRemoveArray children;      // RecordKey*
    CRemoveArray values;        // RecordValue*, in index order, up to the first name that could not be read
    BOOL hasDefInstallDir;      // "DefInstallDir" as a direct query reads it
    wchar_t defInstallDir[kRecordValueChars + 1];
};

class CRecordTree {
public:
    CRecordTree();
    virtual ~CRecordTree();

    // Reads the live tree. Any earlier copy is dropped first.
    void Capture();
    void Free();

    BOOL IsRootOpened() const { return rootOpened; }
    // FALSE when the groups were not all read (see RecordKey::complete).
    BOOL AreGroupsComplete() const { return groupsComplete; }
    int GetGroupCount() const { return groups.GetCount(); }
    const RecordKey* GetGroup(int index) const { return static_cast<const RecordKey*>(groups.GetAt(index)); }

    static const RecordKey* ChildAt(const RecordKey* key, int index)
    {
        return static_cast<const RecordKey*>(key->children.GetAt(index));
    }
    static const RecordValue* ValueAt(const RecordKey* key, int index)
    {
        return static_cast<const RecordValue*>(key->values.GetAt(index));
    }

private:
    CRecordTree(const CRecordTree&);
    CRecordTree& operator=(const CRecordTree&);

    BOOL rootOpened;
    BOOL groupsComplete;
    CRemoveArray groups;        // RecordKey*
};

// Path of the tree's root below HKEY_LOCAL_MACHINE.
extern const wchar_t kInstallRecordRoot[];

// ---- the one walk over the tree ------------------------------------------------
//
// The walks over the copy (the install locations, the removal of the recorded
// files, the collection of the records that stay) go through WalkRecordTree:
// groups, their sets, the sets' records and the records' values, each level
// with its own 20-second window (util/WalkWindow) started where the level is
// entered. The visitor decides at each entry what happens; the walk owns the
// order and the windows.

enum RecordLevel { RecordGroupLevel, RecordSetLevel, RecordLevelOfRecords, RecordValueLevel };

enum RecordStep {
    RecordDescend,      // walk the entry's level below (values for a record)
    RecordNext,         // go on with the next entry of this level
    RecordEndLevel,     // this level ends here, without its window being asked
    RecordStop,         // the whole walk ends
};

// path[0] is the group, path[1] the set, path[2] the record (as deep as the
// level); value is the value at the value level, else NULL.
class CRecordTreeVisitor {
public:
    virtual ~CRecordTreeVisitor() {}
    virtual RecordStep Visit(RecordLevel level, const RecordKey* const* path, const RecordValue* value) = 0;
    // With WindowBeforeEntry, a level asks its window before it descends into
    // an entry that Visit chose (not after each entry), and then asks Enter.
    virtual BOOL WindowBeforeEntry(RecordLevel level) { return FALSE; }
    virtual RecordStep Enter(RecordLevel level, const RecordKey* const* path) { return RecordDescend; }
    // The level's window ran out after (or before) the entry at path[level];
    // more tells whether entries follow it. TRUE ends the whole walk, FALSE
    // only this level.
    virtual BOOL RanOut(RecordLevel level, const RecordKey* const* path, BOOL more) { return FALSE; }
};

void WalkRecordTree(const CRecordTree& tree, CRecordTreeVisitor* visitor);
