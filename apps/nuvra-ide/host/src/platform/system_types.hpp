// The system's handles as the platform calls give and take them: the commands and the updater
// hold these without knowing what they are. A Windows build defines them as a process id
// (DWORD), a HANDLE, a read-only flag and a security identifier.
#pragma once

#include <sys/types.h>

namespace nuvra::host::platform {

using ProcessId = pid_t;
using OpenFile = int;  // an open file that the holder closes
using FileMode = mode_t;
using UserId = uid_t;

}  // namespace nuvra::host::platform
