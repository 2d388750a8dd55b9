#include "nuvra/core/json.hpp"

namespace nuvra {

nlohmann::ordered_json to_json(const Diagnostic& d) {
  nlohmann::ordered_json j;
  j["code"] = d.code;
  j["message"] = d.message;
  j["original_message"] = d.original_message;
  j["suggestion"] = d.suggestion;
  j["line"] = d.line;
  j["column"] = d.column;
  j["severity"] = "error";
  return j;
}

nlohmann::ordered_json to_json(const DiagnosticList& diagnostics) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Diagnostic& d : diagnostics) list.push_back(to_json(d));
  return list;
}

nlohmann::ordered_json to_json(const RunResult& r) {
  nlohmann::ordered_json j;
  j["success"] = r.success;
  j["stdout"] = r.output;
  j["diagnostics"] = to_json(r.diagnostics);
  j["graphics_svg"] = r.graphics_svg ? nlohmann::ordered_json(*r.graphics_svg) : nullptr;
  j["execution_time_ms"] = r.execution_time_ms;
  j["instructions"] = r.instructions;
  j["cancelled"] = r.cancelled;
  return j;
}

std::string dump_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool json_nested_deeper_than(std::string_view text, std::size_t depth) {
  std::size_t level = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++level > depth) return true;
    } else if ((c == ']' || c == '}') && level > 0) {
      --level;
    }
  }
  return false;
}

}  // namespace nuvra
