// JSON forms of the records the page is given, keys in their fixed order.
#pragma once

#include <nlohmann/json.hpp>

#include "nuvra/files/documents.hpp"
#include "nuvra/files/workspace.hpp"

namespace nuvra::files {

nlohmann::ordered_json to_json(const Document& document);
nlohmann::ordered_json to_json(const WorkspaceFile& file);
nlohmann::ordered_json to_json(const std::vector<WorkspaceFile>& files);
nlohmann::ordered_json to_json(const Workspace& workspace);

}  // namespace nuvra::files
