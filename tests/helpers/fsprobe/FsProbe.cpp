// Runs the file-system removal primitives inside a program of its own, so that
// a test can run them as "qxcliun.exe" from a folder of its choice, or under a
// Windows version override. The tests copy it under the names they need.
//   fsprobe.exe [trust-folders | queue <path> | remove-keep <folder> | remove-whole <folder> | schedule]...
// "trust-folders" makes every file and folder read as the administrators' own
// (Wine's made-up descriptors let the prefix's user change everything).
// The commands run in order on one state object. At the end it prints
//   win9x=<0|1>
//   restartNeeded=<0|1>
//   queued=<path>        (one line per path still waiting for deletion at restart)
#include <windows.h>
#include <sddl.h>
#include <stdio.h>
#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderRule.h"
#include "filesystem/FolderTree.h"
#include "shell/Platform.h"
#include "wizard/UnInstallDlg.h"

BOOL AdministratorsOnly(const wchar_t*, PSECURITY_DESCRIPTOR* descriptor)
{
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
                                                                SDDL_REVISION_1, descriptor, NULL);
}

int wmain(int argc, wchar_t** argv)
{
    CUnInstallDlg dlg;
    for (int i = 1; i < argc; ++i) {
        const wchar_t* command = argv[i];
        const wchar_t* argument = i + 1 < argc ? argv[i + 1] : NULL;
        if (lstrcmpW(command, L"schedule") == 0) {
            ScheduleDeferredDeletions(&dlg);
            continue;
        }
        if (lstrcmpW(command, L"trust-folders") == 0) {
            ReplaceObjectDescriptorQuery(AdministratorsOnly);
            continue;
        }
        if (!argument)
            return 2;
        ++i;
        if (lstrcmpW(command, L"queue") == 0)
            QueueDeferredDeletion(&dlg, argument);
        else if (lstrcmpW(command, L"remove-keep") == 0)
            RemoveFolderTree(&dlg, argument, KeepBrandFolders);
        else if (lstrcmpW(command, L"remove-whole") == 0)
            RemoveFolderTree(&dlg, argument, RemoveWhole);
        else
            return 2;
    }
    printf("win9x=%d\n", IsWin9xFamily() ? 1 : 0);
    printf("restartNeeded=%d\n", dlg.restartNeeded ? 1 : 0);
    for (int i = 0; i < dlg.pendingDeletions.GetCount(); ++i)
        printf("queued=%ls\n", static_cast<const wchar_t*>(dlg.pendingDeletions.GetAt(i)));
    fflush(stdout);
    return 0;
}
