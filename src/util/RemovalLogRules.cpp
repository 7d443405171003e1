#include "util/RemovalLog.h"

// The one table of the rules' texts: tests, the benchmark and the README's
// table of rules read these words.
const wchar_t* RemovalRuleName(RemovalRule rule)
{
    switch (rule) {
    case RuleNone:
    case RuleEnd:
        return NULL;
    case RuleOwnProgram: return L"the running program's own file";
    case RuleProtectedSystemFile: return L"protected system file";
    case RuleSystemOrProfileFolder: return L"a system or profile folder: never removed whole";
    case RuleConnect: return L"CONNECT";
    case RuleBrandFolderEmptied: return L"a brand folder: emptied, kept";
    case RuleNoBrandWord: return L"no brand word";
    case RuleNotBelowSuiteFolder: return L"not below a folder of the suite";
    case RuleOtherVendorsControls: return L"holds other vendors' controls";
    case RuleNotSuiteShortcut: return L"holds what is not a shortcut of the suite";
    case RuleNoBrandShortcutFolder: return L"no brand folder below the desktop or menu";
    case RulePathTooLong: return L"path too long";
    case RuleTimeWindowRanOut: return L"time window ran out";
    case RuleLink: return L"link";
    case RuleBelowLink: return L"below a link";
    case RuleReachedThroughLink: return L"reached through a link";
    case RuleThroughLinkNothingStarted: return L"reached through a link: nothing started";
    case RuleThroughLinkFilesLeft: return L"reached through a link: component files left";
    case RuleFolderNotHeld: return L"its folder could not be held";
    case RuleFolderNotJudged: return L"its folder cannot be judged";
    case RuleListedByStayingRecord: return L"listed by a record that stays";
    case RuleStayingRecordsUnread: return L"records that stay not all read";
    case RuleNeverDeletedFromRecords: return L"never deleted from the install records";
    case RuleNotScheduledOwnOrBrand: return L"not scheduled: own program or brand folder";
    case RuleOtherUsersFile: return L"owned by another user: not queued";
    case RuleLinkNotScheduled: return L"a link: not scheduled";
    case RuleReplaceableFolders: return L"its folders could be replaced by another user: not scheduled";
    case RuleUnsecuredFolders: return L"its folders could not be made the administrators' own: not scheduled";
    case RuleNoExactShortForm: return L"no exact short form for wininit.ini";
    case RuleHoldsSubkeys: return L"holds subkeys";
    case RuleUpperLevelKept: return L"upper level kept";
    case RuleHoldsKeptSubkey: return L"holds a kept subkey";
    case RuleOutsideRecordScope: return L"outside the stage's record scope";
    case RuleAgentRecordsForStage: return L"agent records kept for their stage";
    case RuleKeptForLaterStage: return L"kept for a later stage";
    case RuleLinkOnPath: return L"link on the path";
    case RuleOutlookAddin: return L"Outlook add-in kept";
    case RulePluginDllKept: return L"plug-in DLL not removed";
    case RuleOtherProductsComponent: return L"other products' component";
    case RuleUserUpgradeCodeOnly: return L"related only through a user's upgrade code";
    case RuleUsedByOtherPrinter: return L"used by another printer";
    case RuleSpoolerMissing: return L"print spooler not available: %s missing";
    case RuleAgentServiceMissing: return L"agent service not installed";
    case RuleNoHostRegistration: return L"no host registration";
    case RuleSiteAddressTooLong: return L"site address too long";
    case RuleRequestTooLong: return L"request too long";
    case RuleRequestNotSent: return L"request not sent";
    case RuleStatusLogPathTooLong: return L"status log: path too long";
    case RuleStatusLogThroughLink: return L"status log: reached through a link";
    case RuleStatusLogLink: return L"status log: a link";
    case RuleStatusLogNotFile: return L"status log: not a file";
    case RuleStatusLogHardLinks: return L"status log: has other hard links";
    case RuleStatusLogNotAgents: return L"status log: not the agent's log";
    case RuleStatusLogAppeared: return L"status log: appeared during the removal";
    case RuleNotPlainFile: return L"not a plain file";
    case RuleOpenForWriting: return L"open for writing";
    case RuleNotFullPath: return L"not a full path";
    case RuleOwnCopy: return L"the program's own copy";
    case RuleOwnerUnreadable: return L"owner and access list unreadable";
    case RuleOwnerNotTrusted: return L"owner not trusted";
    case RuleOthersChangeFile: return L"others may change the file";
    case RuleOthersChangeFolder: return L"others may change its folder";
    case RuleNoPrivateCopy: return L"no private copy could be made";
    }
    return NULL;
}
