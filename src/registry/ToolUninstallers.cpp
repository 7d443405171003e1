#include "registry/ToolUninstallers.h"
#include "filesystem/Locations.h"
#include "filesystem/TrustedFile.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/SuiteSnapshot.h"
#include "wizard/UnInstallDlg.h"
#include <wchar.h>

namespace {

const int kCommandChars = 500;

// The recorded values: from the removal's snapshot once it is taken, else as
// the registry holds them now. A copied value serves one call only (served
// marks it): a later call reads the registry, so the copy never starts the
// same tool twice.
BOOL TakeCopy(BOOL CSuiteSnapshot::*served)
{
    if (!g_pUnInstallDlg || !g_pUnInstallDlg->suiteSnapshot.IsTaken() || g_pUnInstallDlg->suiteSnapshot.*served)
        return FALSE;
    g_pUnInstallDlg->suiteSnapshot.*served = TRUE;
    return TRUE;
}

const RecorderPlaybackValues* RecorderValues(RecorderPlaybackValues* live, BOOL CSuiteSnapshot::*served)
{
    if (TakeCopy(served))
        return &g_pUnInstallDlg->suiteSnapshot.recorder;
    ReadRecorderPlaybackValues(live);
    return live;
}

const QxasValues* QxasToolValues(QxasValues* live)
{
    if (TakeCopy(&CSuiteSnapshot::qxasServed))
        return &g_pUnInstallDlg->suiteSnapshot.qxas;
    ReadQxasValues(live);
    return live;
}

// A recorded program path is used only when it is a full path (drive letter
// and root, or "\\server\share") without a double quote. A quote could change what
// the command line starts or passes; a relative name would be looked up in
// the current folder and along the search path, which this elevated program
// never trusts. The tools record full paths.
BOOL IsUsableProgramPath(const SnapshotValue& value)
{
    const wchar_t* text = value.text;
    if (!value.read || !text[0] || wcschr(text, L'"'))
        return FALSE;
    return IsFullPathLocation(text);
}

// Starts the recorded program through the trust check, without a console
// window, and waits until it ends. The command line is the switch, after the
// path that runs (its copy's when it runs from one) in double quotes when
// quoted is set. A program that the check refuses is neither started nor
// deleted: the registry named it, so it need not be the suite's own file.
void RunRecordedProgram(const wchar_t* program, BOOL quoted, const wchar_t* switchText)
{
    CTrustedFile trusted;
    if (!trusted.Acquire(program))
        return;
    wchar_t command[kCommandChars] = L"";
    BOOL fitted = TRUE;
    if (quoted) {
        fitted = BoundedAppend(command, kCommandChars, L"\"") && fitted;
        fitted = BoundedAppend(command, kCommandChars, trusted.RunPath()) && fitted;
        fitted = BoundedAppend(command, kCommandChars, L"\"") && fitted;
    }
    fitted = BoundedAppend(command, kCommandChars, switchText) && fitted;
    if (!fitted)
        return;
    trusted.RunToEnd(command, KindProgram);
}

void RunRecordedAuthorUninstaller(const SnapshotValue& value, const wchar_t* switchText)
{
    if (IsUsableProgramPath(value))
        RunRecordedProgram(value.text, TRUE, switchText);
}

} // namespace

void RunMsiAuthorUninstaller()
{
    RecorderPlaybackValues live;
    const RecorderPlaybackValues* values = RecorderValues(&live, &CSuiteSnapshot::msiAuthorServed);
    if (values->keyOpened)
        RunRecordedAuthorUninstaller(values->msiAuthor, L" /msi");
}

void RunOLAuthorUninstaller()
{
    RecorderPlaybackValues live;
    const RecorderPlaybackValues* values = RecorderValues(&live, &CSuiteSnapshot::olAuthorServed);
    if (values->keyOpened)
        RunRecordedAuthorUninstaller(values->olAuthor, L" /u");
}

void RunQXASUninstaller()
{
    QxasValues live;
    const QxasValues* values = QxasToolValues(&live);
    // The machine-wide key wins when it opens, even with an empty "Path".
    if (values->keyOpened && IsUsableProgramPath(values->path))
        RunRecordedProgram(values->path.text, FALSE, L" /u");
}
