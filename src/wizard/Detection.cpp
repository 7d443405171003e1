#include "wizard/Detection.h"
#include "filesystem/InstallRecords.h"
#include "wizard/UnInstallDlg.h"

void DetectInstalledProducts(CUnInstallDlg* dlg)
{
    CollectInstallLocations(dlg);
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        InstallLocation* location = static_cast<InstallLocation*>(dlg->installLocations.GetAt(i));
        if (location && location->path)
            ClassifyInstallLocation(location->path, dlg, &location->contents);
    }
}

BOOL IsWdlInstalled()
{
    return FALSE;
}
