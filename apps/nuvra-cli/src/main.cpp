// `nuvra`: checks and runs programs from a terminal.
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson_command.hpp"
#include "line_input.hpp"
#include "nuvra/core/compiler.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/core/vm.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"
#include "program_file.hpp"
#include "terminal/terminal.hpp"
#include "trace_writer.hpp"

namespace {

using nuvra::cli::print_diagnostic;
using nuvra::cli::read_source;

constexpr int kExitOk = 0;
constexpr int kExitDiagnostic = 1;
constexpr int kExitUsage = 2;

const std::string kUsage =
    "Usage: nuvra check FILE | nuvra listing FILE | nuvra run [--json] [--svg OUT] "
    "[--trace TRACE] [--max-instructions N] [--max-output-bytes N] [--max-segments N] "
    "[--timeout-ms N] FILE | " +
    std::string(nuvra::cli::kLessonUsage);

// The default budgets are the IDE's, and the help says what they are.
std::string help_text() {
  const nuvra::RunLimits& ide = nuvra::kIdeRunLimits;
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(ide.timeout).count();
  const std::string budgets = std::to_string(ide.max_instructions) + " instructions, " +
                              std::to_string(ide.max_output_bytes) + " bytes, " +
                              std::to_string(ide.max_segments) + " segments, " +
                              std::to_string(milliseconds) + " ms";
  return std::string(
             "  nuvra check FILE   print the program's diagnostics as a JSON array"
             " (exit 1 when there is one)\n"
             "  nuvra listing FILE print the instructions it compiles to, one a line, with their"
             " source\n"
             "                     positions (exit 1 and its diagnostic when it does not"
             " compile)\n"
             "  nuvra run FILE     run it with the IDE's budgets; questions are asked here,"
             " Ctrl+C stops it\n"
             "    --json           print only the run result as JSON; each answer is one line"
             " of input\n"
             "    --svg OUT        also write the drawing to OUT\n"
             "    --trace TRACE    write each statement as it runs, with the calls and"
             " variables, to TRACE\n"
             "                     (one JSON object a line)\n"
             "    --max-instructions N, --max-output-bytes N, --max-segments N, --timeout-ms N\n"
             "                     other budgets (") +
         budgets + ")\n" + nuvra::cli::lesson_help() + "  nuvra --version    print the version\n";
}

std::atomic<bool> g_cancel{false};

void on_interrupt() {
  g_cancel.store(true);
}

int usage_error(std::string_view message) {
  std::cerr << message << '\n';
  return kExitUsage;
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

int listing(const std::vector<std::string_view>& args) {
  if (args.size() != 1) return usage_error(kUsage);
  const std::string file(args[0]);
  std::string error;
  const auto source = read_source(file, error);
  if (!source) return usage_error(error);
  const auto compiled = nuvra::compile(*source);
  if (!compiled) {
    for (const nuvra::Diagnostic& d : compiled.error()) print_diagnostic(file, d);
    return kExitDiagnostic;
  }
  std::cout << nuvra::listing(*compiled);
  return kExitOk;
}

struct RunOptions {
  bool json = false;
  std::optional<std::string> svg_path;
  std::optional<std::string> trace_path;
  nuvra::RunLimits limits = nuvra::kIdeRunLimits;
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
    } else if (arg == "--trace" && has_value) {
      options.trace_path = std::string(args[++i]);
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

// Whether two names are one file: by identity when both exist (a hard link or a link to it is the
// same file), else by their absolute names with "." and ".." and the links on the way resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  if (fs::exists(a, error) || fs::exists(b, error)) return false;
  const auto resolved = [](const fs::path& p) {
    std::error_code ignored;
    const fs::path out = fs::weakly_canonical(p, ignored);
    return out.empty() ? fs::absolute(p, ignored).lexically_normal() : out;
  };
  return resolved(a) == resolved(b);
}

// A reason to refuse the run's outputs before it starts, or nothing. Neither may be the program
// (which they would replace), nor both one file; a drawing is a whole file, never a FIFO or a
// device that it would be renamed over.
std::optional<std::string> refused_output(const RunOptions& options) {
  using nuvra::files::path_of_utf8;
  const std::filesystem::path program = path_of_utf8(options.file);
  if (options.trace_path && same_file(path_of_utf8(*options.trace_path), program)) {
    return *options.trace_path + ": that is the program's own file";
  }
  if (!options.svg_path) return std::nullopt;
  const std::filesystem::path svg = path_of_utf8(*options.svg_path);
  if (same_file(svg, program)) return *options.svg_path + ": that is the program's own file";
  if (options.trace_path && same_file(svg, path_of_utf8(*options.trace_path))) {
    return *options.svg_path + ": the trace goes to that file already";
  }
  std::error_code error;
  const auto type = std::filesystem::status(svg, error).type();
  if (type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
    return *options.svg_path + ": not a regular file";
  }
  return std::nullopt;
}

// Output that standard output did not take (a pipe whose reader left) is an error like any
// other: SIGPIPE does not end the runner.
constexpr std::string_view kOutputLost = "standard output: not all of the output could be written";

bool output_lost() {
  std::cout.flush();
  return std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout;
}

int run(const std::vector<std::string_view>& args) {
  using Ending = nuvra::cli::TraceWriter::Ending;
  const auto options = parse_run_options(args);
  if (!options) return usage_error(kUsage);
  std::string error;
  const auto source = read_source(options->file, error);
  if (!source) return usage_error(error);
  if (const auto refused = refused_output(*options)) return usage_error(*refused);

  // Before the trace opens: a FIFO's reader is waited for, and Ctrl+C ends that wait.
  nuvra::cli::terminal::on_interrupt(on_interrupt);
  std::optional<nuvra::cli::TraceWriter> trace;
  if (options->trace_path) {
    trace.emplace(nuvra::files::path_of_utf8(*options->trace_path), g_cancel);
    if (!trace->open()) return usage_error(*options->trace_path + ": " + trace->error());
  }

  nuvra::cli::LineInput input(!options->json);
  const nuvra::RunResult result =
      nuvra::run_source(*source, options->limits, g_cancel, input, trace ? &*trace : nullptr);

  // A trace that could not be written stopped the run: that is all there is to say.
  if (trace && trace->failed()) return usage_error(*options->trace_path + ": " + trace->error());
  // The trace is finished first: where it and the output go to one place, it comes first, as it
  // was made while the program ran. A run stopped by its time or by Ctrl+C says so itself; its
  // trace ends where its reader stopped taking it.
  const Ending ending = trace ? trace->finish() : Ending::whole;
  if (ending == Ending::failed || (ending == Ending::unread && result.success)) {
    return usage_error(*options->trace_path + ": " + trace->error());
  }

  if (options->json) {
    std::cout << nuvra::dump_json(nuvra::to_json(result)) << '\n';
  } else {
    input.show_output_up_to(result.output);
    if (output_lost()) return usage_error(kOutputLost);
    for (const nuvra::Diagnostic& d : result.diagnostics) print_diagnostic(options->file, d);
  }
  // Through a temporary file of this run's own: a failed write leaves no half-written drawing.
  if (options->svg_path && result.graphics_svg) {
    const auto written = nuvra::files::write_whole_file(
        nuvra::files::path_of_utf8(*options->svg_path), *result.graphics_svg);
    if (!written) return usage_error(*options->svg_path + ": " + written.error());
  }
  if (ending == Ending::cut) return usage_error(*options->trace_path + ": " + trace->error());
  return result.success ? kExitOk : kExitDiagnostic;
}

int with_output_checked(int status) {
  if (!output_lost() || status == kExitUsage) return status;
  return usage_error(kOutputLost);
}

}  // namespace

int main(int argc, char** argv) {
  nuvra::cli::terminal::prepare_streams();
  const std::vector<std::string> arguments = nuvra::cli::terminal::arguments(argc, argv);
  std::vector<std::string_view> args(arguments.begin(), arguments.end());
  if (args.empty()) return usage_error(kUsage);
  const std::string_view command = args.front();
  args.erase(args.begin());
  if (command == "--help" && args.empty()) {
    std::cout << kUsage << "\n\n" << help_text();
    return kExitOk;
  }
  if (command == "--version" && args.empty()) {
    std::cout << "nuvra " << NUVRA_VERSION << '\n';
    return kExitOk;
  }
  if (command == "check") return with_output_checked(check(args));
  if (command == "listing") return with_output_checked(listing(args));
  if (command == "run") return with_output_checked(run(args));
  if (command == "lesson") {
    nuvra::cli::terminal::on_interrupt(on_interrupt);
    return with_output_checked(nuvra::cli::lesson_command(args, g_cancel));
  }
  return usage_error(kUsage);
}
