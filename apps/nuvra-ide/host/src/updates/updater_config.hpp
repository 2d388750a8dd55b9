// Everything the updater takes from outside: where updates come from, whom to trust, what this
// program is, and its limits. The program passes its built-in values; tests pass their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/config.hpp"

namespace nuvra::host::updates {

struct UpdateLimits {
  std::uint64_t envelope_bytes = 131'072;
  std::uint64_t program_bytes = 67'108'864;  // the new program, every download, the running program
  std::uint64_t notes_bytes = 8'192;
  std::size_t deltas = 32;
  std::uint64_t plan_bytes = 1'048'576;  // a plan spells each envelope byte as a number
};

struct UpdateTimeouts {
  std::chrono::seconds connect{12};  // includes the TLS handshake
  std::chrono::seconds manifest{25};
  std::chrono::seconds download{180};
  std::chrono::milliseconds poll{200};  // between the installer's attempts and checks
  int lock_attempts = 100;              // about 20 s for the old program to exit
  int confirmation_checks = 200;        // about 40 s for the new program to confirm
};

struct UpdaterConfig {
  std::string origin;     // "https://host[:port]", no path
  std::string trust_key;  // standard Base64 of a 32-byte Ed25519 public key
  std::string ca_file;    // the only trusted roots when set; the system's otherwise
  std::string version;    // this program's own version
  // This platform's names, as the program's own configuration fixes them.
  std::string platform{config::kUpdatePlatform};
  std::string full_suffix{config::kFullUpdateSuffix};
  std::string executable_magic{config::kExecutableMagic};
  std::string program_file{config::kProgramFile};          // the installed program's file name
  std::string installer_file{config::kInstallerCopyFile};  // the installer copy's name in staging
  std::filesystem::path running_program = "/proc/self/exe";
  std::filesystem::path updates_folder;  // the data folder's "updates": downloads are staged there
  UpdateLimits limits;
  UpdateTimeouts timeouts;

  std::string user_agent() const { return "Nuvra/" + version; }
};

}  // namespace nuvra::host::updates
