// An empty folder of the benchmarks' own in the system's temporary folder, made anew each time.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path fresh_folder(const char* name) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}
