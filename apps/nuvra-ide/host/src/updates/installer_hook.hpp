// The updater's start-up hook: runs before anything else, and answers whether this process was
// the installer copy and has done its work.
#pragma once

#include <string>
#include <vector>

namespace nuvra::host::updates {

// The self-updater is not built yet: no process is an installer copy.
inline bool handled_as_installer_copy(const std::vector<std::string>& /*arguments*/) { return false; }

}  // namespace nuvra::host::updates
