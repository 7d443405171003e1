#include "util/RemovalLog.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLogParts.h"
#include "util/TextSet.h"

namespace {

const int kLogPathChars = 520;
const int kBufferBytes = 16384;
const int kLineChars = 2048;
const int kDetailChars = 256;

struct RemovalLogState {
    HANDLE file;
    BOOL counting;      // the outcome is kept also without a file
    DWORD startTick;
    int stage;
    int used;
    // The stage being timed.
    DWORD stageStartTick;
    ULONGLONG stageStartCpu;
    DWORD stageWaitMs;
    char buffer[kBufferBytes];
};

RemovalLogState g_log = {INVALID_HANDLE_VALUE, FALSE, 0, 0, 0, 0, 0, 0, {0}};

// The "kept" lines written in this run: kind, what and rule.
CTextSet g_keptLines(TextCaseAscii);

BOOL Recording()
{
    return g_log.file != INVALID_HANDLE_VALUE || g_log.counting;
}

BOOL Writing()
{
    return g_log.file != INVALID_HANDLE_VALUE;
}

// User plus kernel time of this process, in 100-ns units.
ULONGLONG ProcessCpuTime()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    // The halves go through ULARGE_INTEGER so that both times add as 64-bit numbers, with the
    // carry between the halves.
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return k.QuadPart + u.QuadPart;
}

// The process's peak working set in KiB; the entry point is bound at run time
// (kernel32 has it from Windows 7 on, psapi before).
DWORD PeakMemoryKiB()
{
    // Matches the layout of PROCESS_MEMORY_COUNTERS, which the system fills in; field order and
    // types must stay as they are.
    struct Counters {
        DWORD cb;
        DWORD PageFaultCount;
        SIZE_T PeakWorkingSetSize;
        SIZE_T WorkingSetSize;
        SIZE_T QuotaPeakPagedPoolUsage;
        SIZE_T QuotaPagedPoolUsage;
        SIZE_T QuotaPeakNonPagedPoolUsage;
        SIZE_T QuotaNonPagedPoolUsage;
        SIZE_T PagefileUsage;
        SIZE_T PeakPagefileUsage;
    };
    typedef BOOL(WINAPI * GetMemoryInfoFn)(HANDLE, Counters*, DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    GetMemoryInfoFn getInfo =
        kernel ? reinterpret_cast<GetMemoryInfoFn>(GetProcAddress(kernel, "K32GetProcessMemoryInfo")) : NULL;
    if (!getInfo)
        return 0;
    Counters counters;
    ZeroMemory(&counters, sizeof(counters));
    counters.cb = sizeof(counters);
    if (!getInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return static_cast<DWORD>(counters.PeakWorkingSetSize / 1024);
}

const char* ActionName(RemovalAction action)
{
    switch (action) {
    case ActionRemoved: return "removed";
    case ActionQueued: return "queued";
    case ActionScheduled: return "scheduled";
    case ActionKept: return "kept";
    case ActionFailed: return "failed";
    case ActionSent: return "sent";
    case ActionTimed: return "timed";
    case ActionRan: return "ran";
    case ActionRefused: return "refused";
    case ActionBusy: return "busy";
    case ActionMoved: return "moved";
    }
    return "?";
}

const char* KindName(RemovalKind kind)
{
    switch (kind) {
    case KindFile: return "file";
    case KindFolder: return "folder";
    case KindKey: return "key";
    case KindValue: return "value";
    case KindService: return "service";
    case KindPrinter: return "printer";
    case KindDriver: return "driver";
    case KindPort: return "port";
    case KindProduct: return "product";
    case KindPathEntry: return "path-entry";
    case KindProcess: return "process";
    case KindRequest: return "request";
    case KindStage: return "stage";
    case KindProgram: return "program";
    case KindWindow: return "window";
    case KindEvent: return "event";
    }
    return "?";
}

void WriteBytes(const char* bytes, int count)
{
    DWORD written = 0;
    if (count > 0)
        WriteFile(g_log.file, bytes, static_cast<DWORD>(count), &written, NULL);
}

// Appends bytes to the buffer, writing it out when it is full.
void Put(const char* bytes, int count)
{
    if (count <= 0)
        return;
    // Flushing first keeps the bytes in order: with 16,000 held, 500 more would pass 16,384, so
    // the 16,000 are written and the 500 start the buffer again. A piece larger than the whole
    // buffer goes straight to the file.
    if (g_log.used + count > kBufferBytes) {
        FlushRemovalLog();
        if (count > kBufferBytes) {
            WriteBytes(bytes, count);
            return;
        }
    }
    CopyMemory(g_log.buffer + g_log.used, bytes, count);
    g_log.used += count;
}

void PutText(const char* text)
{
    Put(text, lstrlenA(text));
}

// A wide field as UTF-8; tabs and line breaks inside it become spaces so that
// a line stays one line.
void PutWide(const wchar_t* text)
{
    if (!text || !*text)
        return;
    wchar_t clean[kLineChars];
    int length = 0;
    while (text[length] && length < kLineChars - 1) {
        wchar_t c = text[length];
        clean[length] = (c == L'\t' || c == L'\r' || c == L'\n') ? L' ' : c;
        ++length;
    }
    clean[length] = L'\0';
    // The field is cut at 2,047 characters. One UTF-16 unit needs at most three UTF-8 bytes, so
    // 6,144 bytes are enough.
    char utf8[kLineChars * 3];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, clean, length, utf8, sizeof(utf8), NULL, NULL);
    Put(utf8, bytes);
}

void PutNumber(DWORD number)
{
    // A DWORD has at most ten decimal digits, so it fits with its terminator.
    char text[16];
    wsprintfA(text, "%lu", number);
    PutText(text);
}

// Ends a line, with the rule that kept the entry when there is one.
void EndLine(const wchar_t* rule)
{
    if (rule && *rule) {
        PutText("\t");
        PutWide(rule);
    }
    PutText("\r\n");
}

// Writes stage, milliseconds since the log was opened, action and kind, each followed by a tab, so
// the caller's text becomes the fifth field.
void BeginLine(RemovalAction action, RemovalKind kind)
{
    // PutNumber takes an unsigned value, so the sign is written separately: stage -3 gives "-" and
    // then "3".
    if (g_log.stage < 0) {
        PutText("-");
        PutNumber(static_cast<DWORD>(-g_log.stage));
    } else {
        PutNumber(static_cast<DWORD>(g_log.stage));
    }
    PutText("\t");
    // Unsigned subtraction survives one wrap of the tick count: from 0xFFFFFF00 to 0x00000100
    // gives 512 ms.
    PutNumber(GetTickCount() - g_log.startTick);
    PutText("\t");
    PutText(ActionName(action));
    PutText("\t");
    PutText(KindName(kind));
    PutText("\t");
}

// A written line, "kept" ones once per entry and rule.
void EmitLine(RemovalAction action, RemovalKind kind, const wchar_t* subject, const wchar_t* detail)
{
    if (action == ActionKept) {
        wchar_t key[kLineChars + kDetailChars];
        int kindChars = MultiByteToWideChar(CP_UTF8, 0, KindName(kind), -1, key, 16);
        if (kindChars > 0 && BoundedAppend(key, ArraySize(key), L"\t") && BoundedAppend(key, ArraySize(key), subject)
            && BoundedAppend(key, ArraySize(key), L"\t") && BoundedAppend(key, ArraySize(key), detail)) {
            BOOL member = FALSE;
            if (g_keptLines.Contains(key, &member) && member) {
                CountRepeatedKeptLine();
                return;
            }
            g_keptLines.Add(key);
        }
    }
    CountLoggedLine(action, detail);
    BeginLine(action, kind);
    PutWide(subject);
    EndLine(detail);
}

// A file or folder path as its folders list it; a file kind that names a
// folder becomes a folder.
void PlaceOfPath(RemovalAction action, RemovalKind kind, const wchar_t* what, wchar_t* subject,
                 RemovalKind* written)
{
    *written = kind;
    if ((kind != KindFile && kind != KindFolder) || !what) {
        BoundedCopy(subject, kLineChars, what);
        return;
    }
    BOOL isFolder = FALSE;
    SpellLoggedPath(what, action != ActionRemoved, subject, kLineChars, &isFolder);
    if (isFolder)
        *written = KindFolder;
}

void WriteTextLine(const wchar_t* line)
{
    PutWide(line);
    PutText("\r\n");
}

} // namespace

void OpenRemovalLog(const wchar_t* commandLine)
{
    if (g_log.file != INVALID_HANDLE_VALUE)
        return;
    wchar_t path[kLogPathChars];
    DWORD length = GetEnvironmentVariableW(L"QXCLIUN_LOG", path, kLogPathChars);
    // Unset, empty, or longer than the buffer (never opened cut).
    if (length == 0 || length >= static_cast<DWORD>(kLogPathChars))
        return;
    BOOL created = FALSE;
    HANDLE file = OpenOwnLogFile(path, &created);
    if (file == INVALID_HANDLE_VALUE)
        return;
    g_log.file = file;
    g_log.startTick = GetTickCount();
    g_log.stage = 0;
    g_log.used = 0;
    ResetLogPlaces();
    ResetLogOutcome();
    g_keptLines.Clear();
    wchar_t header[kLineChars];
    ComposeLogHeader(commandLine, header, kLineChars);
    WriteTextLine(header);
}

void FlushRemovalLog()
{
    if (g_log.file == INVALID_HANDLE_VALUE)
        return;
    WriteBytes(g_log.buffer, g_log.used);
    // Emptied whether or not the write succeeded, so a failed write drops those lines and the
    // removal carries on.
    g_log.used = 0;
}

void CloseRemovalLog(DWORD exitCode)
{
    if (g_log.file != INVALID_HANDLE_VALUE) {
        ComposeSummary(exitCode, WriteTextLine);
        FlushRemovalLog();
        CloseHandle(g_log.file);
        g_log.file = INVALID_HANDLE_VALUE;
    }
    g_log.counting = FALSE;
    ResetLogOutcome();
    ResetLogPlaces();
    g_keptLines.Clear();
}

BOOL IsRemovalLogOpen()
{
    return Recording();
}

void CountRemovalOutcomes()
{
    g_log.counting = TRUE;
}

DWORD CountStandingRemovalFailures()
{
    return CountStandingFailures();
}

void NoteRemovalRestartNeeded()
{
    NoteOutcomeRestartNeeded();
}

// Works without an open log too, but opening sets the stage back to 0, so a stage meant for the
// log is set after that.
void SetRemovalLogStage(int stage)
{
    g_log.stage = stage;
}

void LogRemoval(RemovalAction action, RemovalKind kind, const wchar_t* what, const wchar_t* rule)
{
    if (!Recording())
        return;
    NoteSettlingAct(action, kind, what);
    if (!Writing())
        return;
    wchar_t subject[kLineChars];
    RemovalKind written = kind;
    PlaceOfPath(action, kind, what, subject, &written);
    EmitLine(action, written, subject, rule);
}

void LogRemovalFailure(RemovalKind kind, const wchar_t* what, DWORD error)
{
    if (!Recording())
        return;
    wchar_t subject[kLineChars] = L"";
    RemovalKind written = kind;
    if (Writing())
        PlaceOfPath(ActionFailed, kind, what, subject, &written);
    NoteLoggedFailure(kind, written, NULL, 0, what, subject, error);
    if (!Writing())
        return;
    wchar_t detail[kDetailChars];
    wsprintfW(detail, L"error %lu", error);
    EmitLine(ActionFailed, written, subject, detail);
}

void LogRemoval(RemovalAction action, RemovalKind kind, const wchar_t* what, RemovalRule rule)
{
    LogRemoval(action, kind, what, RemovalRuleName(rule));
}

void LogRemovalEntry(RemovalAction action, RemovalKind kind, const wchar_t* folder, const wchar_t* entry,
                     RemovalRule rule)
{
    if (!Recording())
        return;
    // A path that does not fit is written cut: it names the entry for a reader.
    wchar_t joined[kLineChars];
    BoundedCopy(joined, kLineChars, folder);
    BoundedAppend(joined, kLineChars, L"\\");
    BoundedAppend(joined, kLineChars, entry);
    LogRemoval(action, kind, joined, rule);
}

void LogRemovalKey(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, const wchar_t* rule)
{
    if (!Recording())
        return;
    NoteSettlingAct(action, KindKey, key);
    if (!Writing())
        return;
    wchar_t subject[kLineChars];
    WriteKeyPlace(root, view, key, action != ActionRemoved, subject, kLineChars);
    EmitLine(action, KindKey, subject, rule);
}

void LogRemovalKey(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, RemovalRule rule)
{
    LogRemovalKey(action, root, view, key, RemovalRuleName(rule));
}

void LogRemovalKeyFailure(HKEY root, REGSAM view, const wchar_t* key, DWORD error)
{
    if (!Recording())
        return;
    wchar_t subject[kLineChars] = L"";
    if (Writing())
        WriteKeyPlace(root, view, key, TRUE, subject, kLineChars);
    NoteLoggedFailure(KindKey, KindKey, root, view, key, subject, error);
    if (!Writing())
        return;
    wchar_t detail[kDetailChars];
    wsprintfW(detail, L"error %lu", error);
    EmitLine(ActionFailed, KindKey, subject, detail);
}

void LogRemovalValue(RemovalAction action, HKEY root, REGSAM view, const wchar_t* key, const wchar_t* valueName)
{
    if (!Writing())
        return;
    wchar_t subject[kLineChars];
    WriteKeyPlace(root, view, key, TRUE, subject, kLineChars);
    BoundedAppend(subject, kLineChars, L"\\[");
    BoundedAppend(subject, kLineChars, valueName);
    BoundedAppend(subject, kLineChars, L"]");
    EmitLine(action, KindValue, subject, NULL);
}

void LogRemovalRequest(const char* url, DWORD status)
{
    if (!Writing())
        return;
    BeginLine(ActionSent, KindRequest);
    if (url) {
        // Scheme, host and path only: no user name or password before the
        // host, no query or fragment after the path.
        const char* host = url;
        for (const char* p = url; *p && p[1] && p[2]; ++p) {
            if (p[0] == ':' && p[1] == '/' && p[2] == '/') {
                Put(url, static_cast<int>(p + 3 - url));
                host = p + 3;
                break;
            }
        }
        int authority = 0;
        while (host[authority] && host[authority] != '/' && host[authority] != '?' && host[authority] != '#')
            ++authority;
        for (int i = authority - 1; i >= 0; --i) {
            if (host[i] == '@') {
                host += i + 1;
                break;
            }
        }
        int length = 0;
        while (host[length] && host[length] != '?' && host[length] != '#' && length < kLineChars)
            ++length;
        Put(host, length);
    }
    PutText("\tstatus ");
    PutNumber(status);
    PutText("\r\n");
}

void BeginStageTiming(int stage)
{
    g_log.stage = stage;
    if (g_log.file == INVALID_HANDLE_VALUE)
        return;
    g_log.stageStartTick = GetTickCount();
    g_log.stageStartCpu = ProcessCpuTime();
    g_log.stageWaitMs = 0;
}

void EndStageTiming()
{
    if (g_log.file == INVALID_HANDLE_VALUE)
        return;
    DWORD wall = GetTickCount() - g_log.stageStartTick;
    // 10,000 units of 100 ns make one millisecond, so 25,000,000 units give 2,500. Threads running
    // in parallel add up, so this can exceed the wall time.
    DWORD cpu = static_cast<DWORD>((ProcessCpuTime() - g_log.stageStartCpu) / 10000);
    BeginLine(ActionTimed, KindStage);
    PutText("wall ");
    PutNumber(wall);
    PutText(" cpu ");
    PutNumber(cpu);
    PutText(" wait ");
    PutNumber(g_log.stageWaitMs);
    PutText(" peak-kib ");
    PutNumber(PeakMemoryKiB());
    PutText("\r\n");
    // Written out at each stage end, so a process that dies later loses only lines logged since
    // then.
    FlushRemovalLog();
}

// Adds up the waits of the current stage: 500 and 1,500 are reported as "wait 2000". Beginning a
// stage with the log open resets the sum.
void NotePrescribedWait(DWORD milliseconds)
{
    g_log.stageWaitMs += milliseconds;
}

void SleepPrescribed(DWORD milliseconds)
{
    Sleep(milliseconds);
    // Counts the requested time, not the measured one, which may be slightly longer.
    NotePrescribedWait(milliseconds);
}
