// The installer copy: a copy of the old program, started from the staging folder, that checks
// the plan again, swaps the program files, starts the new version and waits for it to confirm;
// without a confirmation it puts the old version back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "updates/updater_config.hpp"

namespace nuvra::host::updates {

inline constexpr const char* kApplySwitch = "--nuvra-apply-update";
inline constexpr const char* kUpdatedSwitch = "--nuvra-updated";
inline constexpr const char* kRollbackSwitch = "--nuvra-rollback";
// Starts the old program again after an installation that stopped before the swap; the reason
// follows the "=".
inline constexpr const char* kNotUpdatedSwitch = "--nuvra-not-updated=";
inline constexpr const char* kRefusingDowngrade = "Refusing update downgrade";
inline constexpr const char* kInstalledChanged = "Installed app changed; check updates again";
inline constexpr const char* kTargetLocked =
    "Programmany ýapyň we täzeden synanyşyň. Update target is locked.";
inline constexpr const char* kNotStarted = "New app did not start; previous version restored";

// Runs first in the program. None when this process is not an installer copy (the first
// argument is not the apply switch); otherwise its exit status: 0 when the new version was
// installed and confirmed, 1 otherwise. Failures are written to "error.txt" beside the plan, which
// is taken only from a staging folder. An installation that stops before the swap starts the old
// program again with the reason.
std::optional<int> run_as_installer_copy(const std::vector<std::string>& arguments,
                                         const UpdaterConfig& config);

}  // namespace nuvra::host::updates
