// What the removal log counts: the lines for its summary, the rules that kept
// entries, and the failures that decide the deployment mode's exit code. A
// failure is an act that did not happen on something that is there; the
// removal goes on after one, and a later act (the registry clean-up after a
// product that Windows Installer could not remove, a queueing) may still take
// its subject, so a failure counts only while its subject stands at the end.
#include "util/RemovalLogParts.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/SystemFolder.h"

namespace {

// Keeps one run's tally in g_outcome: counters for the lines written, a table of kept rules and a
// table of failures. ResetLogOutcome clears it, the Note and Count functions fill it while the
// removal runs, and ComposeSummary turns it into text at the end. A failure leaves the standing
// ones in two ways: a later act on the same subject settles it, or CountStandingFailures finds the
// subject gone. Both tables have a fixed size, and what does not fit is still counted, without its
// details. Nothing here takes a lock, so calls must not overlap.
const int kRuleChars = 128;
const int kMaxRules = 64;
const int kMaxFailures = 32;
const int kFailureChars = 520;
// The longest failure line fits: "# failed: " (10), the kind (up to 10), a space, the subject (up
// to 519) and ", error 4294967295" (18) make 558 characters.
const int kSummaryChars = 1024;

struct RuleCount {
    // A rule's text has to fit here with its terminator, because CountLoggedLine compares this
    // copy with the full text to find the rule again.
    wchar_t rule[kRuleChars];
    DWORD count;
};

struct LoggedFailure {
    RemovalKind kind;
    // May differ from kind, since the log writes a path that names a folder as a folder. Matching
    // and lookups use kind; the summary prints this one.
    RemovalKind writtenKind;
    // root and view matter for keys alone: KeyIsGone needs both to reopen the same key.
    HKEY root;
    REGSAM view;
    DWORD error;
    // Set once and not taken back; a new failure of the same subject gets an entry of its own.
    BOOL settled;
    wchar_t what[kFailureChars];      // as the caller gave it, to look it up again
    wchar_t written[kFailureChars];   // as the log wrote it
};

struct Outcome {
    DWORD removed;
    DWORD queued;
    DWORD scheduled;
    DWORD kept;
    DWORD refused;
    DWORD repeatedKept;
    BOOL restartNeeded;
    RuleCount rules[kMaxRules];
    int ruleCount;
    DWORD otherRules;
    LoggedFailure failures[kMaxFailures];
    int failureCount;
    DWORD failuresNotKept;   // beyond the table: they stand
};

Outcome g_outcome;

BOOL IsFileKind(RemovalKind kind)
{
    return kind == KindFile || kind == KindFolder;
}

BOOL SameSubject(const LoggedFailure& failure, RemovalKind kind, const wchar_t* what)
{
    // File and folder count as one kind here, because the failing call and the later act may name
    // the same path differently. The texts are compared as the callers gave them, ignoring case,
    // so another spelling of the path does not match.
    BOOL kindsMatch = failure.kind == kind || (IsFileKind(failure.kind) && IsFileKind(kind));
    return kindsMatch && lstrcmpiW(failure.what, what) == 0;
}

BOOL IsGoneError(DWORD error)
{
    // "Path not found" means that a folder above is missing, so the entry is gone too. Other
    // errors, such as access denied or a sharing violation, do not prove that, and the failure
    // stands.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

BOOL KeyIsGone(const LoggedFailure& failure)
{
    // A key below a handle that the caller held cannot be opened again here.
    if (failure.root != HKEY_LOCAL_MACHINE && failure.root != HKEY_CURRENT_USER && failure.root != HKEY_USERS
        && failure.root != HKEY_CLASSES_ROOT)
        return FALSE;
    CRegKey key;
    // The saved view leads to the same 32-bit or 64-bit branch that the failed act used. The error
    // is the return value itself, and access denied counts as still there.
    return RegOpenKeyExW(failure.root, failure.what, 0, KEY_QUERY_VALUE | failure.view, key.Receive())
           == ERROR_FILE_NOT_FOUND;
}

BOOL ProductIsGone(const wchar_t* product)
{
    typedef INT(WINAPI * QueryProductStateFn)(LPCWSTR);
    // Without msi.dll or its export the state cannot be asked, and the result is FALSE: the
    // failure stands.
    CLibrary msi(LoadSystemLibrary(L"msi.dll"));
    QueryProductStateFn query = msi.IsLoaded() ? reinterpret_cast<QueryProductStateFn>(
                                                     GetProcAddress(msi.Get(), "MsiQueryProductStateW"))
                                               : NULL;
    const INT kUnknown = -1;   // INSTALLSTATE_UNKNOWN: Windows Installer does not know it
    return query && query(product) == kUnknown;
}

BOOL ServiceIsGone(const wchar_t* name)
{
    CServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT));
    if (!manager.IsOpen())
        return FALSE;
    CServiceHandle service(OpenServiceW(manager.Get(), name, SERVICE_QUERY_STATUS));
    // GetLastError has to be read before any other system call, as it tells a missing service from
    // one that may not be opened.
    return !service.IsOpen() && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
}

// Whether the subject of a failure is gone by now.
BOOL SubjectIsGone(const LoggedFailure& failure)
{
    switch (failure.kind) {
    case KindFile:
    case KindFolder:
        return GetFileAttributesW(failure.what) == INVALID_FILE_ATTRIBUTES && IsGoneError(GetLastError());
    case KindKey:
        return KeyIsGone(failure);
    case KindProduct:
        return ProductIsGone(failure.what);
    case KindService:
        return ServiceIsGone(failure.what);
    default:
        // Nothing is looked up for the other kinds, so just a later settling act can clear such a
        // failure.
        return FALSE;
    }
}

const wchar_t* KindText(RemovalKind kind)
{
    switch (kind) {
    case KindFile: return L"file";
    case KindFolder: return L"folder";
    case KindKey: return L"key";
    case KindValue: return L"value";
    case KindService: return L"service";
    case KindPrinter: return L"printer";
    case KindDriver: return L"driver";
    case KindPort: return L"port";
    case KindProduct: return L"product";
    case KindPathEntry: return L"path-entry";
    default: return L"entry";
    }
}

void AppendCount(wchar_t* out, int capacity, const wchar_t* label, DWORD count)
{
    wchar_t number[16];
    wsprintfW(number, L" %lu", count);
    BoundedAppend(out, capacity, label);
    BoundedAppend(out, capacity, number);
}

} // namespace

void ResetLogOutcome()
{
    // Clearing by bytes is valid because Outcome holds plain data; a member with a constructor
    // would break this.
    ZeroMemory(&g_outcome, sizeof(g_outcome));
}

void NoteLoggedFailure(RemovalKind kind, RemovalKind writtenKind, HKEY root, REGSAM view, const wchar_t* what,
                       const wchar_t* written, DWORD error)
{
    if (g_outcome.failureCount >= kMaxFailures) {
        ++g_outcome.failuresNotKept;
        return;
    }
    LoggedFailure& failure = g_outcome.failures[g_outcome.failureCount];
    failure.kind = kind;
    failure.writtenKind = writtenKind;
    failure.root = root;
    // Drops the caller's access rights and keeps the view bits, so that KeyIsGone asks for no more
    // than KEY_QUERY_VALUE: KEY_ALL_ACCESS | KEY_WOW64_32KEY becomes KEY_WOW64_32KEY.
    failure.view = view & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    failure.error = error;
    failure.settled = FALSE;
    // A subject too long to keep cannot be looked up again: it stands.
    if (!BoundedCopy(failure.what, kFailureChars, what ? what : L"")) {
        ++g_outcome.failuresNotKept;
        return;
    }
    BoundedCopy(failure.written, kFailureChars, written && *written ? written : failure.what);
    ++g_outcome.failureCount;
}

void NoteSettlingAct(RemovalAction action, RemovalKind kind, const wchar_t* what)
{
    if (!what || (action != ActionRemoved && action != ActionQueued && action != ActionScheduled
                  && action != ActionKept))
        return;
    // Goes through the whole table, because one subject may have failed several times and a single
    // act settles all of those entries. Failures noted after the act are not touched by it.
    for (int i = 0; i < g_outcome.failureCount; ++i) {
        if (!g_outcome.failures[i].settled && SameSubject(g_outcome.failures[i], kind, what))
            g_outcome.failures[i].settled = TRUE;
    }
}

void CountLoggedLine(RemovalAction action, const wchar_t* rule)
{
    switch (action) {
    case ActionRemoved: ++g_outcome.removed; return;
    case ActionQueued: ++g_outcome.queued; return;
    case ActionScheduled: ++g_outcome.scheduled; return;
    case ActionRefused: ++g_outcome.refused; return;
    case ActionKept: break;
    // ActionFailed lands here as well: the summary's failed count comes from the failure table,
    // not from the lines.
    default: return;
    }
    ++g_outcome.kept;
    const wchar_t* name = rule && *rule ? rule : L"(no rule named)";
    for (int i = 0; i < g_outcome.ruleCount; ++i) {
        if (lstrcmpW(g_outcome.rules[i].rule, name) == 0) {
            ++g_outcome.rules[i].count;
            return;
        }
    }
    if (g_outcome.ruleCount >= kMaxRules) {
        // Counts lines, not rules: three lines under rules beyond the table give "# kept 3: by
        // further rules".
        ++g_outcome.otherRules;
        return;
    }
    RuleCount& added = g_outcome.rules[g_outcome.ruleCount++];
    BoundedCopy(added.rule, kRuleChars, name);
    added.count = 1;
}

void CountRepeatedKeptLine()
{
    ++g_outcome.repeatedKept;
}

void NoteOutcomeRestartNeeded()
{
    g_outcome.restartNeeded = TRUE;
}

DWORD CountStandingFailures()
{
    // Failures without an entry cannot be looked up, so they all stand. With 35 failures of which
    // 32 have entries, and 4 of those settled or gone, the result is 3 + 28 = 31.
    DWORD standing = g_outcome.failuresNotKept;
    for (int i = 0; i < g_outcome.failureCount; ++i) {
        LoggedFailure& failure = g_outcome.failures[i];
        // The finding is stored, so that ComposeSummary leaves this entry out of its list and a
        // second call need not look it up again.
        if (!failure.settled && SubjectIsGone(failure))
            failure.settled = TRUE;
        if (!failure.settled)
            ++standing;
    }
    return standing;
}

void ComposeSummary(DWORD exitCode, SummaryLineWriter writeLine)
{
    wchar_t line[kSummaryChars];
    BoundedCopy(line, kSummaryChars, L"# summary: ");
    AppendCount(line, kSummaryChars, L"removed", g_outcome.removed);
    AppendCount(line, kSummaryChars, L", queued", g_outcome.queued);
    AppendCount(line, kSummaryChars, L", scheduled", g_outcome.scheduled);
    AppendCount(line, kSummaryChars, L", kept", g_outcome.kept);
    AppendCount(line, kSummaryChars, L", refused", g_outcome.refused);
    // Has to run before the failures are listed below, as it marks those whose subjects are gone.
    // Otherwise the list could name more failures than this count.
    AppendCount(line, kSummaryChars, L", failed", CountStandingFailures());
    BoundedAppend(line, kSummaryChars, g_outcome.restartNeeded ? L", restart needed: yes" : L", restart needed: no");
    AppendCount(line, kSummaryChars, L", exit code", exitCode);
    // The same buffer is used for each line, so writeLine must be done with the text when it
    // returns.
    writeLine(line);
    for (int i = 0; i < g_outcome.ruleCount; ++i) {
        // AppendCount adds to what is there, so the previous line has to be emptied first.
        line[0] = L'\0';
        AppendCount(line, kSummaryChars, L"# kept", g_outcome.rules[i].count);
        BoundedAppend(line, kSummaryChars, L": ");
        BoundedAppend(line, kSummaryChars, g_outcome.rules[i].rule);
        writeLine(line);
    }
    if (g_outcome.otherRules) {
        line[0] = L'\0';
        AppendCount(line, kSummaryChars, L"# kept", g_outcome.otherRules);
        BoundedAppend(line, kSummaryChars, L": by further rules");
        writeLine(line);
    }
    if (g_outcome.repeatedKept) {
        line[0] = L'\0';
        AppendCount(line, kSummaryChars, L"# kept again and not written again (the same entry and rule):",
                    g_outcome.repeatedKept);
        writeLine(line);
    }
    for (int i = 0; i < g_outcome.failureCount; ++i) {
        const LoggedFailure& failure = g_outcome.failures[i];
        if (failure.settled)
            continue;
        wchar_t error[32];
        wsprintfW(error, L", error %lu", failure.error);
        BoundedCopy(line, kSummaryChars, L"# failed: ");
        BoundedAppend(line, kSummaryChars, KindText(failure.writtenKind));
        BoundedAppend(line, kSummaryChars, L" ");
        BoundedAppend(line, kSummaryChars, failure.written);
        BoundedAppend(line, kSummaryChars, error);
        writeLine(line);
    }
    // These are part of the "failed" count above but have no line of their own, so this line makes
    // the list add up to it.
    if (g_outcome.failuresNotKept) {
        line[0] = L'\0';
        AppendCount(line, kSummaryChars, L"# failed beyond those named:", g_outcome.failuresNotKept);
        writeLine(line);
    }
}
