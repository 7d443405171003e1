#pragma once
// The record filter: which of the suite's install records a step takes. The
// meeting side's stage takes every record but the agent's ("319", with the
// agent's "RA" key kept for its stage); the agent side's stage takes the
// agent's records only. Every other deletion runs without a filter. The
// rules below are the filter's only reading of the records' names.
#include <windows.h>

enum RecordFilter {
    RecordFilterNone = 0,       // no filter: every record
    RecordFilterMeeting,        // the meeting side: every record but the agent's
    RecordFilterAgent,          // the agent side: the agent's records only
};

// Sets slot to a filter for the scope's lifetime and puts the earlier one
// back at its end: a filter is in force for one step, never beyond it.
class CRecordFilterScope {
public:
    CRecordFilterScope(RecordFilter& slot, RecordFilter filter) : slot(slot), saved(slot) { slot = filter; }
    ~CRecordFilterScope() { slot = saved; }

private:
    CRecordFilterScope(const CRecordFilterScope&);
    CRecordFilterScope& operator=(const CRecordFilterScope&);
    RecordFilter& slot;
    RecordFilter saved;
};

// Record names are compared ignoring case, in the user's locale.

// 1 when the files that the record of that name lists go under filter (none
// go without a filter).
BOOL FilterDeletesRecordFiles(RecordFilter filter, const wchar_t* recordName);
// 1 when the record of that name stays under filter, for the sharing test:
// the agent's and "350" on the meeting side, every other on the agent side.
BOOL FilterCountsRecordAsStaying(RecordFilter filter, const wchar_t* recordName);
// 1 when the registry walk may delete a key of that name under filter.
BOOL FilterAllowsKeyDeletion(RecordFilter filter, const wchar_t* keyName);
// 1 when a key of that name is the agent's records, which the meeting side
// keeps for the agent's stage.
BOOL FilterKeepsAgentRecordsKey(RecordFilter filter, const wchar_t* keyName);
