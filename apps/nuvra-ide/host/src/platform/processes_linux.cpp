#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/processes.hpp"

extern char** environ;

namespace nuvra::host::platform {

std::expected<pid_t, std::string> start_detached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int stream = 0; stream < 3; ++stream) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                     stream == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // Nothing of this process passes on: no other descriptor, no blocked or ignored signal (an
  // ignored SIGCHLD would keep the child from waiting for its own children).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  pid_t child = 0;
  const int failed = posix_spawn(&child, name.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::unexpected(std::string(std::strerror(failed)));
  return child;
}

void wait_for_own_children() {
  ::signal(SIGCHLD, SIG_DFL);
}

std::expected<bool, std::string> has_ended(pid_t child) {
  int status = 0;
  while (true) {
    const pid_t answer = ::waitpid(child, &status, WNOHANG);
    if (answer == child) return true;
    if (answer == 0) return false;
    if (errno != EINTR) return std::unexpected(std::string(std::strerror(errno)));
  }
}

void end_and_wait(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

std::vector<pid_t> child_processes(std::string_view program_prefix) {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) != 0) continue;
      std::error_code unreadable;
      const auto program = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
      if (std::stol(line.substr(5)) == self && !unreadable && program.filename().string().starts_with(program_prefix)) {
        children.push_back(static_cast<pid_t>(std::stol(name)));
      }
      break;
    }
  }
  return children;
}

bool is_running(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
  }
  return false;
}

bool runs_from_folder(const std::filesystem::path& given) {
  // The system names running programs by their real paths; a folder reached through a link
  // (a home on another disk) is compared by its real path too.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(given, error);
  if (error) return true;  // when in doubt, the folder counts as in use
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    const auto program = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
    if (!unreadable && program.parent_path() == folder) return true;
  }
  return false;
}

}  // namespace nuvra::host::platform
