// `nuvra`: checks and runs programs from a terminal.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_input.hpp"
#include "nuvra/core/compiler.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/core/text.hpp"
#include "nuvra/core/vm.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitDiagnostic = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: nuvra check FILE | nuvra run [--json] [--svg OUT] [--max-instructions N] "
    "[--max-output-bytes N] [--max-segments N] [--timeout-ms N] FILE";

// The budgets of a run in the IDE.
constexpr nuvra::RunLimits kIdeLimits{
    .max_instructions = 5'000'000,
    .max_output_bytes = 262'144,
    .max_segments = 10'000,
    .timeout = std::chrono::seconds(5),
};

std::atomic<bool> g_cancel{false};

extern "C" void on_interrupt(int) { g_cancel.store(true); }

int usage_error(std::string_view message) {
  std::cerr << message << '\n';
  return kExitUsage;
}

// The file's bytes, unchanged, or a one-line reason.
std::optional<std::string> read_source(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": " + std::strerror(errno);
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

struct RunOptions {
  bool json = false;
  std::optional<std::string> svg_path;
  nuvra::RunLimits limits = kIdeLimits;
  std::string file;
};

bool parse_count(std::string_view text, std::uint64_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

std::optional<RunOptions> parse_run_options(const std::vector<std::string_view>& args) {
  RunOptions options;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    std::uint64_t n = 0;
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--svg" && has_value) {
      options.svg_path = std::string(args[++i]);
    } else if (arg == "--max-instructions" && has_value && parse_count(args[++i], n)) {
      options.limits.max_instructions = n;
    } else if (arg == "--max-output-bytes" && has_value && parse_count(args[++i], n)) {
      options.limits.max_output_bytes = n;
    } else if (arg == "--max-segments" && has_value && parse_count(args[++i], n)) {
      options.limits.max_segments = n;
    } else if (arg == "--timeout-ms" && has_value && parse_count(args[++i], n) &&
               n <= 1'000'000'000) {
      options.limits.timeout = std::chrono::milliseconds(n);
    } else if (!arg.starts_with("--") && !have_file) {
      options.file = std::string(arg);
      have_file = true;
    } else {
      return std::nullopt;
    }
  }
  if (!have_file) return std::nullopt;
  return options;
}

// Writes through a temporary file so a failed write leaves no half-written drawing.
bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

void print_diagnostic(const std::string& file, const nuvra::Diagnostic& d) {
  std::cerr << file << ':' << d.line << ':' << d.column << ": " << d.code << ": " << d.message
            << '\n'
            << "  Maslahat: " << d.suggestion << '\n'
            << "  (" << d.original_message << ")\n";
}

int run(const std::vector<std::string_view>& args) {
  const auto options = parse_run_options(args);
  if (!options) return usage_error(kUsage);
  std::string error;
  const auto source = read_source(options->file, error);
  if (!source) return usage_error(error);

  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  nuvra::cli::LineInput input(0, !options->json);
  const nuvra::RunResult result = nuvra::run_source(*source, options->limits, g_cancel, input);

  if (options->json) {
    std::cout << nuvra::dump_json(nuvra::to_json(result)) << '\n';
  } else {
    input.show_output_up_to(result.output);
    for (const nuvra::Diagnostic& d : result.diagnostics) print_diagnostic(options->file, d);
  }
  if (options->svg_path && result.graphics_svg &&
      !write_file(*options->svg_path, *result.graphics_svg, error)) {
    return usage_error(error);
  }
  return result.success ? kExitOk : kExitDiagnostic;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error(kUsage);
  const std::string_view command = args.front();
  args.erase(args.begin());
  if (command == "check") return check(args);
  if (command == "run") return run(args);
  return usage_error(kUsage);
}
