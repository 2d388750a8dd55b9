// The real `nuvra` binary, started on real files in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nuvra/testing/child_process.hpp"
#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::testing {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class Cli : public nuvra::testing::TempFolder {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    return write(name, bytes).string();
  }
  static std::string slurp(const fs::path& path) { return read(path); }

  // Starts nuvra with `args`; standard input comes from a pipe the test writes to.
  std::unique_ptr<nuvra::testing::ChildProcess> start(const std::vector<std::string>& args) {
    auto child = std::make_unique<nuvra::testing::ChildProcess>(
        NUVRA_CLI, args,
        nuvra::testing::ChildProcess::Streams{true, root_ / "stdout", root_ / "stderr"});
    EXPECT_TRUE(child->started());
    return child;
  }

  Outcome finish(nuvra::testing::ChildProcess& child) {
    child.close_input();
    const int status = child.wait();
    peak_rss_kib_ = child.peak_memory_kib();
    return {status, slurp(root_ / "stdout"), slurp(root_ / "stderr")};
  }

  Outcome nuvra(const std::vector<std::string>& args, const std::string& input = "") {
    const auto child = start(args);
    EXPECT_TRUE(child->write_input(input));
    return finish(*child);
  }

  long peak_rss_kib_ = 0;  // of the last finished process
};

}  // namespace nuvra::testing
