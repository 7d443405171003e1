#include "RigParts.h"

namespace rig {

const std::vector<RigPart>& RigParts()
{
    static std::vector<RigPart> parts;
    if (parts.empty()) {
        parts.push_back(kUninstallerPart);
    }
    return parts;
}

} // namespace rig
