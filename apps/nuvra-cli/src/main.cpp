// `nuvra`: checks and runs programs from a terminal.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvra/core/compiler.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/core/text.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitDiagnostic = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: nuvra check FILE | nuvra run [--json] [--svg OUT] [--max-instructions N] "
    "[--max-output-bytes N] [--max-segments N] [--timeout-ms N] FILE";

int usage_error(std::string_view message) {
  std::cerr << message << '\n';
  return kExitUsage;
}

// The file's bytes, unchanged, or a one-line reason.
std::optional<std::string> read_source(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Faýly açyp bolmady: " + path;
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "Faýly okap bolmady: " + path;
    return std::nullopt;
  }
  if (!nuvra::is_valid_utf8(bytes)) {
    error = "Faýl UTF-8 bolmaly.";
    return std::nullopt;
  }
  return bytes;
}

int check(const std::vector<std::string_view>& args) {
  if (args.size() != 1) return usage_error(kUsage);
  std::string error;
  const auto source = read_source(std::string(args[0]), error);
  if (!source) return usage_error(error);
  const nuvra::DiagnosticList diagnostics = nuvra::check_source(*source);
  std::cout << nuvra::dump_json(nuvra::to_json(diagnostics)) << '\n';
  return diagnostics.empty() ? kExitOk : kExitDiagnostic;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error(kUsage);
  const std::string_view command = args.front();
  args.erase(args.begin());
  if (command == "check") return check(args);
  return usage_error(kUsage);
}
