#include "filesystem/InstallLocation.h"
#include "filesystem/InstallRecords.h"
#include "suitedata/SuiteWords.h"
#include <wchar.h>

SuiteFolderKind ClassifyToolsFolderName(const wchar_t* name)
{
    if (wcsstr(name, L"Document Suite"))
        return SuiteFolderDocumentSuite;
    if (wcsstr(name, L"Productivity Tools"))
        return SuiteFolderProductivityTools;
    return SuiteFolderOther;
}

SuiteFolderKind ClassifySuiteFolderName(const wchar_t* name, BOOL documentSuiteCounts)
{
    if (wcsstr(name, kAgentRecordName))
        return SuiteFolderAgent;
    if (wcsstr(name, kStayingMeetingRecordName))
        return SuiteFolder350;
    if (documentSuiteCounts && wcsstr(name, L"Document Suite"))
        return SuiteFolderDocumentSuite;
    if (wcsstr(name, L"Productivity Tools"))
        return SuiteFolderProductivityTools;
    if (wcsstr(name, L"500") && IsNbrPlayerInstalled())
        return SuiteFolderPlayer;
    return SuiteFolderOther;
}

BOOL* ContentsFlagOf(LocationContents* contents, SuiteFolderKind kind)
{
    switch (kind) {
    case SuiteFolderAgent:
        return &contents->has319;
    case SuiteFolder350:
        return &contents->has350;
    case SuiteFolderDocumentSuite:
        return &contents->hasDocumentSuite;
    case SuiteFolderProductivityTools:
        return &contents->hasProductivityTools;
    case SuiteFolderPlayer:
        return NULL;
    case SuiteFolderOther:
        break;
    }
    return &contents->hasOtherContent;
}
