// Test builds only: run a script in the page, print its result, save a snapshot, then ask the
// window to close as a person would. Never compiled into the program people run.
#pragma once

#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace nuvra::host::shell {

struct TestHooks {
  std::string script_path;    // --nuvra-test-script FILE: the body of an async function
  std::string snapshot_path;  // --nuvra-test-snapshot FILE.png
};

TestHooks read_test_hooks(const std::vector<std::string>& arguments);
void install_test_hooks(Shell& shell, const TestHooks& hooks);

}  // namespace nuvra::host::shell
