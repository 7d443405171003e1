#pragma once
// The pieces of the removal log (util/RemovalLog.cpp) that live in files of
// their own: the file's opening, the places it writes, the header, and what it
// counts for the summary and the exit code. Only the log uses them.
#include <windows.h>
#include "util/RemovalLog.h"

// ---- the file (RemovalLogFile.cpp) -------------------------------------------

// The first characters of every run's header, and so of every log file.
extern const char kRemovalLogSignature[];

// Opens path for appending when it is a full "X:\..." path whose folders, from
// the drive's root down, are no links (each held without FILE_SHARE_DELETE
// while the file is opened, so that none can be swapped meanwhile), and the
// file is either made new (*created TRUE) or is a plain file with one name
// that starts with kRemovalLogSignature. INVALID_HANDLE_VALUE otherwise: the
// path names something that the log did not make.
HANDLE OpenOwnLogFile(const wchar_t* path, BOOL* created);

// ---- places (RemovalLogPlaces.cpp) -------------------------------------------

// Forgets what was looked up for earlier lines.
void ResetLogPlaces();

// path in the spelling that its folders list: the folders above it from a
// lookup kept for the following lines, the last component from the disk when
// mayExist, else from a folder looked up earlier that it names. Anything that
// cannot be looked up stays as given. *isFolder tells whether the last
// component was found as a folder.
void SpellLoggedPath(const wchar_t* path, BOOL mayExist, wchar_t* out, int capacity, BOOL* isFolder);

// The key root\key (root a predefined root or an open key) in the log's
// notation (see LogRemovalKey). The key itself is looked up when mayExist,
// else its parent. Falls back on the root's name and the path as given.
void WriteKeyPlace(HKEY root, REGSAM view, const wchar_t* key, BOOL mayExist, wchar_t* out, int capacity);

// ---- the header (RemovalLogHeader.cpp) ---------------------------------------

// "# qxcliun removal log: qxcliun <version>, Windows <version> (<bits>),
// <time> UTC, user <name> (<elevation>), command line: <text>".
void ComposeLogHeader(const wchar_t* commandLine, wchar_t* out, int capacity);

// ---- what is counted (RemovalLogOutcome.cpp) ----------------------------------

void ResetLogOutcome();
// A failed act, kept until a later act settles it or the end of the run looks
// it up; kind and what as the caller gave them, writtenKind and written as
// the log wrote them (written NULL when no file is written).
void NoteLoggedFailure(RemovalKind kind, RemovalKind writtenKind, HKEY root, REGSAM view, const wchar_t* what,
                       const wchar_t* written, DWORD error);
// An act that settles an earlier failure of the same subject (removed, queued,
// scheduled, kept).
void NoteSettlingAct(RemovalAction action, RemovalKind kind, const wchar_t* what);
// A line written; "kept" lines with their rule.
void CountLoggedLine(RemovalAction action, const wchar_t* rule);
void CountRepeatedKeptLine();
void NoteOutcomeRestartNeeded();
DWORD CountStandingFailures();

// The summary's lines, each handed to writeLine: the counts with exitCode,
// one line per rule that kept entries, the failures that stand.
typedef void (*SummaryLineWriter)(const wchar_t* line);
void ComposeSummary(DWORD exitCode, SummaryLineWriter writeLine);
