#pragma once
// The removal log: one line per action of a run, appended to the file that the
// environment variable "QXCLIUN_LOG" names. Off unless asked for: without the
// variable no file is opened and every call returns at once.
//
// A line is UTF-8, tab-separated:
//   stage <TAB> milliseconds since start <TAB> action <TAB> kind <TAB> what [<TAB> detail]
// where detail is the rule that kept it ("kept") or the error code ("failed").
// A run's lines are framed by a header line and summary lines, which start
// with "# " and hold no tab. Nothing secret is ever passed here: URLs go
// through LogRemovalRequest, which drops the query.
//
// The log's own rules, which every caller gets:
// - a key or value is written with its root and view as the registry names it
//   (see LogRemovalKey), whatever handle the caller holds;
// - a file or folder path is written in the spelling that its folders list, and
//   a path that names a folder is written as a folder;
// - a "kept" line is written once per entry and rule;
// - the file is one that the log made itself: a new file, or one that starts
//   with a log's header, reached through no link (else there is no log).
#include <windows.h>

enum RemovalAction {
    ActionRemoved = 1,     // gone now
    ActionQueued,          // could not go now: kept for deletion at restart
    ActionScheduled,       // handed to the system for deletion at restart
    ActionKept,            // left on purpose; detail names the rule
    ActionFailed,          // could not go and is not queued; detail is the error code
    ActionSent,            // a request was sent (the host unregistration)
    ActionTimed,           // the timing of a stage
    ActionRan,             // a program was started or a component's unregistration called
    ActionRefused,         // not run: it failed the trust check; detail says why
    ActionBusy,            // the removal did not start: this sign of a busy program; detail names its owner
    ActionMoved,           // moved into the program's own folder to wait for the restart; detail is where
};

// What a line concerns.
enum RemovalKind {
    KindFile = 1,
    KindFolder,
    KindKey,
    KindValue,
    KindService,
    KindPrinter,
    KindDriver,
    KindPort,
    KindProduct,
    KindPathEntry,
    KindProcess,
    KindRequest,
    KindStage,
    KindProgram,
    KindWindow,            // a top-level window, by its title or class
    KindEvent,             // a named kernel event
};

// The rules of "kept" and "refused" lines. RemovalRuleName gives each its
// text, which the log writes as the line's detail and counts in the summary.
enum RemovalRule {
    RuleNone = 0,          // no rule: an empty detail
    // kept: the program and the system
    RuleOwnProgram = 1,
    RuleProtectedSystemFile,
    RuleSystemOrProfileFolder,
    // kept: the guards of the walks
    RuleConnect,
    RuleBrandFolderEmptied,
    RuleNoBrandWord,
    RuleNotBelowSuiteFolder,
    RuleOtherVendorsControls,
    RuleNotSuiteShortcut,
    RuleNoBrandShortcutFolder,
    RulePathTooLong,
    RuleTimeWindowRanOut,
    // kept: links and held folders
    RuleLink,
    RuleBelowLink,
    RuleReachedThroughLink,
    RuleThroughLinkNothingStarted,
    RuleThroughLinkFilesLeft,
    RuleFolderNotHeld,
    RuleFolderNotJudged,
    // kept: the install records
    RuleListedByStayingRecord,
    RuleStayingRecordsUnread,
    RuleNeverDeletedFromRecords,
    // kept: the hand-over at the restart
    RuleNotScheduledOwnOrBrand,
    RuleOtherUsersFile,
    RuleLinkNotScheduled,
    RuleReplaceableFolders,
    RuleUnsecuredFolders,
    RuleNoExactShortForm,
    // kept: registry keys
    RuleHoldsSubkeys,
    RuleUpperLevelKept,
    RuleHoldsKeptSubkey,
    RuleOutsideRecordScope,
    RuleAgentRecordsForStage,
    RuleKeptForLaterStage,
    RuleLinkOnPath,
    RuleOutlookAddin,
    RulePluginDllKept,
    // kept: Windows Installer and the printer
    RuleOtherProductsComponent,
    RuleUserUpgradeCodeOnly,
    RuleUsedByOtherPrinter,
    RuleSpoolerMissing,
    // kept: the agent's settings and status log
    RuleAgentServiceMissing,
    RuleNoHostRegistration,
    RuleSiteAddressTooLong,
    RuleRequestTooLong,
    RuleRequestNotSent,
    RuleStatusLogPathTooLong,
    RuleStatusLogThroughLink,
    RuleStatusLogLink,
    RuleStatusLogNotFile,
    RuleStatusLogHardLinks,
    RuleStatusLogNotAgents,
    RuleStatusLogAppeared,
    // refused: the trust check (also RuleLink and RulePathTooLong)
    RuleNotPlainFile,
    RuleOpenForWriting,
    RuleNotFullPath,
    RuleOwnCopy,
    RuleOwnerUnreadable,
    RuleOwnerNotTrusted,
    RuleOthersChangeFile,
    RuleOthersChangeFolder,
    RuleNoPrivateCopy,
    RuleEnd,               // one past the last rule
};

// The text of rule; NULL for RuleNone and RuleEnd. RuleSpoolerMissing is a format with
// one "%s", the spooler's missing part.
const wchar_t* RemovalRuleName(RemovalRule rule);

// Opens the log when "QXCLIUN_LOG" names a file that the log may write (see
// above) and writes the run's header with commandLine; the start time counts
// from here.
void OpenRemovalLog(const wchar_t* commandLine = NULL);
// Writes the summary (what went, was queued, kept by each rule, what failed,
// whether a restart is needed, exitCode), writes what is buffered and closes
// the file.
void CloseRemovalLog(DWORD exitCode = 0);
// Writes what is buffered (at the end of each stage, so that a restart loses nothing).
void FlushRemovalLog();
// TRUE when the run's actions are recorded: into the file, or only counted
// (CountRemovalOutcomes) for the deployment mode's exit code.
BOOL IsRemovalLogOpen();

// Records the failures of the run also without a file, for the exit code.
void CountRemovalOutcomes();
// The failures that still stand: a failed act (not one on something that was
// not there) whose subject was not removed, queued, scheduled or kept by a
// later act, and that is still there now (files, folders, keys, products and
// services are looked up; anything else stands). Lines are not written here.
DWORD CountStandingRemovalFailures();
// The run ends needing a restart; said in the summary.
void NoteRemovalRestartNeeded();

// The stage that the following lines belong to.
void SetRemovalLogStage(int stage);

// One line. what may be NULL (an empty field); rule is used with ActionKept,
// ActionRefused and ActionBusy.
void LogRemoval(RemovalAction action, RemovalKind kind, const wchar_t* what, const wchar_t* rule = NULL);
void LogRemoval(RemovalAction action, RemovalKind kind, const wchar_t* what, RemovalRule rule);
void LogRemovalFailure(RemovalKind kind, const wchar_t* what, DWORD error);
// A line whose subject is a folder and one of its entries ("folder\entry"),
// joined only when the log is open.
void LogRemovalEntry(RemovalAction action, RemovalKind kind, const wchar_t* folder, const wchar_t* entry,
                     RemovalRule rule);
// A registry key or value, below root (a predefined root or any open key) in
// view. Written as the registry names it: "HKLM" and the path for a key at its
// own place, "HKLM(32)" for the 32-bit view's own keys (below "Wow6432Node",
// which is left out), "HKCU" for the current user's hive, "HKU\<hive>" for
// the others, "HKCR\<name>" for a name right below the classes root (which
// Windows merges from the machine's and the user's classes); a value as
// "key" + "\" + "[name]".
void LogRemovalKey(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, const wchar_t* rule = NULL);
void LogRemovalKey(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, RemovalRule rule);
void LogRemovalKeyFailure(HKEY root, REGSAM view, const wchar_t* key, DWORD error);
void LogRemovalValue(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, const wchar_t* valueName);
// A request: the address without its query (it carries the host's credentials).
void LogRemovalRequest(const char* url, DWORD status);

// Timing of one stage, for the benchmark: BeginStageTiming at the start of a
// stage, EndStageTiming at its end writes one "timed stage" line with the
// stage's wall and CPU milliseconds, the milliseconds it spent in waits that
// the removal prescribes (NotePrescribedWait), and the process's peak memory.
// Stage -1 is the Uninstall command (the busy check, the installer pass),
// stage -2 the detection when the main dialog opens, -3 the "/D" mode.
void BeginStageTiming(int stage);
void EndStageTiming();
void NotePrescribedWait(DWORD milliseconds);
// Sleep for a wait the removal prescribes (a grace period, not work).
void SleepPrescribed(DWORD milliseconds);
