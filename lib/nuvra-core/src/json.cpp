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

std::string dump_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nuvra
