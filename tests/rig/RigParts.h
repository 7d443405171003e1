/*
 * Makes the part constants visible across sources, so that RigParts() can copy them into its list.
 */
#pragma once
// The rig's parts, one per file, each defined in its own source.
#include "Rig.h"

namespace rig {

// Constants at namespace scope have internal linkage by default, hence the extern; a new part also
// needs its own push_back in RigParts(), or it does not enter the list.
extern const RigPart kUninstallerPart;
extern const RigPart kMsiPackagesPart;
extern const RigPart kInstallRecordsPart;
extern const RigPart kAgentPart;
extern const RigPart kPrinterPart;
extern const RigPart kSystemPathPart;
extern const RigPart kOfficePart;
extern const RigPart kClientEntriesPart;
extern const RigPart kInstallerRecordsPart;
extern const RigPart kMeetingInstallerRecordsPart;
extern const RigPart kAgentInstallerRecordsPart;
extern const RigPart kRegistrationsPart;
extern const RigPart kAgentSettingsPart;
extern const RigPart kLocationsPart;
extern const RigPart kShortcutsPart;
extern const RigPart kLoadPlantsPart;
extern const RigPart kCanariesPart;
extern const RigPart kPlantsPart;

} // namespace rig
