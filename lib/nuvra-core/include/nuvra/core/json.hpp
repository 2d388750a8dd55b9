// JSON forms of the core's records, keys in their fixed order.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "nuvra/core/diagnostic.hpp"
#include "nuvra/core/vm.hpp"

namespace nuvra {

nlohmann::ordered_json to_json(const Diagnostic& diagnostic);
nlohmann::ordered_json to_json(const DiagnosticList& diagnostics);
nlohmann::ordered_json to_json(const RunResult& result);

// Compact text; bytes that are not UTF-8 are replaced rather than refused.
std::string dump_json(const nlohmann::ordered_json& value);

// Whether arrays and objects in `text` nest deeper than `depth` anywhere outside its strings:
// the parser recurses once a level, so outside text is measured before it is parsed.
bool json_nested_deeper_than(std::string_view text, std::size_t depth);

}  // namespace nuvra
