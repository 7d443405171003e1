#include "registry/ToolUninstallers.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "wizard/SuiteSnapshot.h"
#include "wizard/UnInstallDlg.h"
#include <wchar.h>

namespace {

const int kCommandChars = 500;

// The recorded values: from the removal's snapshot once it is taken, else as
// the registry holds them now.
const RecorderPlaybackValues* RecorderValues(RecorderPlaybackValues* live)
{
    if (g_pUnInstallDlg && g_pUnInstallDlg->suiteSnapshot.IsTaken())
        return &g_pUnInstallDlg->suiteSnapshot.recorder;
    ReadRecorderPlaybackValues(live);
    return live;
}

const QxasValues* QxasToolValues(QxasValues* live)
{
    if (g_pUnInstallDlg && g_pUnInstallDlg->suiteSnapshot.IsTaken())
        return &g_pUnInstallDlg->suiteSnapshot.qxas;
    ReadQxasValues(live);
    return live;
}

// A recorded program path is used only when it is a plain path: a quote in it
// could change what the command line starts or passes.
BOOL IsUsableProgramPath(const SnapshotValue& value)
{
    return value.read && value.text[0] && !wcschr(value.text, L'"');
}

// Starts the command without a console window and waits until it ends.
void RunAndWait(const wchar_t* program, wchar_t* commandLine)
{
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    if (!CreateProcessW(program, commandLine, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &startup, &process))
        return;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

void RunRecordedAuthorUninstaller(const SnapshotValue& value, const wchar_t* switchText)
{
    if (!IsUsableProgramPath(value))
        return;
    wchar_t command[kCommandChars] = L"\"";
    BOOL fitted = BoundedAppend(command, kCommandChars, value.text);
    fitted = BoundedAppend(command, kCommandChars, L"\"") && fitted;
    fitted = BoundedAppend(command, kCommandChars, switchText) && fitted;
    if (fitted)
        RunAndWait(NULL, command);
}

} // namespace

void RunMsiAuthorUninstaller()
{
    RecorderPlaybackValues live;
    const RecorderPlaybackValues* values = RecorderValues(&live);
    if (values->keyOpened)
        RunRecordedAuthorUninstaller(values->msiAuthor, L" /msi");
}

void RunOLAuthorUninstaller()
{
    RecorderPlaybackValues live;
    const RecorderPlaybackValues* values = RecorderValues(&live);
    if (values->keyOpened)
        RunRecordedAuthorUninstaller(values->olAuthor, L" /u");
}

void RunQXASUninstaller()
{
    QxasValues live;
    const QxasValues* values = QxasToolValues(&live);
    if (!values->keyOpened || !values->path.read || !values->path.text[0])
        return;
    wchar_t command[kCommandChars];
    BoundedCopy(command, kCommandChars, L" /u");
    RunAndWait(values->path.text, command);
}
