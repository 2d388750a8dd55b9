#include "trace_writer.hpp"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace nuvra::cli {

bool TraceWriter::open() {
  out_.open(path_, std::ios::binary | std::ios::trunc);
  if (!out_) error_ = std::strerror(errno);
  return static_cast<bool>(out_);
}

void TraceWriter::before_statement(const RunMoment& moment, const std::atomic<bool>&) {
  if (cut_ || !out_) return;
  nlohmann::ordered_json calls = nlohmann::ordered_json::array();
  for (const ObservedCall& call : moment.calls) calls.push_back({{"name", call.name}, {"line", call.line}});
  nlohmann::ordered_json variables = nlohmann::ordered_json::array();
  for (const ObservedVariable& v : moment.variables) {
    variables.push_back({{"name", v.name},
                         {"scope", v.scope == ObservedVariable::Scope::Local ? "local" : "global"},
                         {"text", v.text}});
  }
  const nlohmann::ordered_json line = {{"line", moment.line}, {"column", moment.column}, {"depth", moment.depth},
                                       {"calls", std::move(calls)}, {"variables", std::move(variables)}};
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (written_ + text.size() > kMaxTraceBytes) {
    cut_ = true;
    return;
  }
  out_ << text;
  written_ += text.size();
}

bool TraceWriter::finish() {
  out_.close();
  if (!out_) {
    error_ = "the trace could not be written whole";
    return false;
  }
  if (cut_) {
    error_ = "the trace stops at 64 MiB; the program ran on";
    return false;
  }
  return true;
}

}  // namespace nuvra::cli
