/*
 * Collects the separately defined parts into one ordered list, which later calls return by
 * reference without rebuilding it.
 */
#include "RigParts.h"

namespace rig {

const std::vector<RigPart>& RigParts()
{
    static std::vector<RigPart> parts;
    // The copies are taken at the first call because C++ sets no order between dynamic
    // initialisers of different sources; the emptiness test keeps later calls from appending the
    // parts a second time.
    if (parts.empty()) {
        parts.push_back(kUninstallerPart);
        parts.push_back(kMsiPackagesPart);
        parts.push_back(kInstallRecordsPart);
        parts.push_back(kAgentPart);
        parts.push_back(kPrinterPart);
        parts.push_back(kSystemPathPart);
        parts.push_back(kOfficePart);
        parts.push_back(kClientEntriesPart);
        parts.push_back(kInstallerRecordsPart);
        parts.push_back(kMeetingInstallerRecordsPart);
        parts.push_back(kAgentInstallerRecordsPart);
        parts.push_back(kRegistrationsPart);
        parts.push_back(kAgentSettingsPart);
        parts.push_back(kLocationsPart);
        parts.push_back(kShortcutsPart);
        parts.push_back(kLoadPlantsPart);
        parts.push_back(kCanariesPart);
        parts.push_back(kPlantsPart);
    }
    return parts;
}

} // namespace rig
