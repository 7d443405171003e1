#pragma once
// The removal log: one line per action of a run, appended to the file that the
// environment variable "QXCLIUN_LOG" names. Off unless asked for: without the
// variable no file is opened and every call returns at once.
//
// A line is UTF-8, tab-separated:
//   stage <TAB> milliseconds since start <TAB> action <TAB> kind <TAB> what [<TAB> detail]
// where detail is the rule that kept it ("kept") or the error code ("failed").
// Nothing secret is ever passed here: URLs go through LogRemovalRequest, which
// drops the query.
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
};

// Opens the log when "QXCLIUN_LOG" names a file; the start time counts from here.
void OpenRemovalLog();
// Writes what is buffered and closes the file.
void CloseRemovalLog();
// Writes what is buffered (at the end of each stage, so that a restart loses nothing).
void FlushRemovalLog();
BOOL IsRemovalLogOpen();

// The stage that the following lines belong to.
void SetRemovalLogStage(int stage);

// One line. what may be NULL (an empty field); rule is used with ActionKept.
void LogRemoval(RemovalAction action, RemovalKind kind, const wchar_t* what, const wchar_t* rule = NULL);
void LogRemovalFailure(RemovalKind kind, const wchar_t* what, DWORD error);
// A line whose subject is a folder and one of its entries ("folder\entry"),
// joined only when the log is open.
void LogRemovalEntry(RemovalAction action, RemovalKind kind, const wchar_t* folder, const wchar_t* entry,
                     const wchar_t* rule);
// A registry key or value: the root's name is written before the path
// (value: "key" + "\" + "[name]").
void LogRemovalKey(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, const wchar_t* rule = NULL);
void LogRemovalValue(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, const wchar_t* valueName);
// A request: the address without its query (it carries the host's credentials).
void LogRemovalRequest(const char* url, DWORD status);

// Timing of one stage, for the benchmark: BeginStageTiming at the start of a
// stage, EndStageTiming at its end writes one "timed stage" line with the
// stage's wall and CPU milliseconds, the milliseconds it spent in waits that
// the removal prescribes (NotePrescribedWait), and the process's peak memory.
// Stage -1 is the installer pass before the sequence, stage -2 the detection
// when the main dialog opens.
void BeginStageTiming(int stage);
void EndStageTiming();
void NotePrescribedWait(DWORD milliseconds);
// Sleep for a wait the removal prescribes (a grace period, not work).
void SleepPrescribed(DWORD milliseconds);
