#include "RigParts.h"

namespace rig {

const std::vector<RigPart>& RigParts()
{
    static std::vector<RigPart> parts;
    if (parts.empty()) {
        parts.push_back(kUninstallerPart);
        parts.push_back(kMsiPackagesPart);
        parts.push_back(kInstallRecordsPart);
        parts.push_back(kAgentPart);
        parts.push_back(kLocationsPart);
        parts.push_back(kShortcutsPart);
    }
    return parts;
}

} // namespace rig
