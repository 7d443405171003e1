#include "suitedata/RecordFilter.h"
#include "suitedata/SuiteWords.h"

namespace {

BOOL IsNamed(const wchar_t* name, const wchar_t* word)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name, -1, word, -1) == CSTR_EQUAL;
}

BOOL IsAgentRecord(const wchar_t* name)
{
    return IsNamed(name, kAgentRecordName);
}

} // namespace

BOOL FilterDeletesRecordFiles(RecordFilter filter, const wchar_t* recordName)
{
    return filter != RecordFilterNone && FilterAllowsKeyDeletion(filter, recordName);
}

BOOL FilterCountsRecordAsStaying(RecordFilter filter, const wchar_t* recordName)
{
    switch (filter) {
    case RecordFilterMeeting: return IsAgentRecord(recordName) || IsNamed(recordName, kStayingMeetingRecordName);
    case RecordFilterAgent: return !IsAgentRecord(recordName);
    case RecordFilterNone: break;
    }
    return FALSE;
}

BOOL FilterAllowsKeyDeletion(RecordFilter filter, const wchar_t* keyName)
{
    switch (filter) {
    case RecordFilterMeeting: return !IsAgentRecord(keyName);
    case RecordFilterAgent: return IsAgentRecord(keyName);
    case RecordFilterNone: break;
    }
    return TRUE;
}

BOOL FilterKeepsAgentRecordsKey(RecordFilter filter, const wchar_t* keyName)
{
    return filter == RecordFilterMeeting && IsNamed(keyName, kAgentRecordsKeyName);
}
