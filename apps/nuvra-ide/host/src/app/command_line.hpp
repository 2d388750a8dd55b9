// What the program is asked to do by its arguments, before any window exists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvra::host {

struct CommandLine {
  enum class Action { Start, PrintHelp, PrintVersion, Refuse };
  Action action = Action::Start;
  std::string text;  // the help, the version line or the one-line refusal
};

// Program files open as tabs; the updater's switches ("--nuvra-…") and the display's own pass on
// to the parts that read them; `extra_switches` are those of a test build. `version` is what
// --version prints.
CommandLine read_command_line(const std::vector<std::string>& arguments, std::string_view version,
                              const std::vector<std::string>& extra_switches = {});

}  // namespace nuvra::host
