#include "nuvra/files/json.hpp"

namespace nuvra::files {

nlohmann::ordered_json to_json(const Document& d) {
  nlohmann::ordered_json j;
  j["id"] = d.id;
  j["path"] = d.path;
  j["name"] = d.name;
  j["content"] = d.content;
  return j;
}

nlohmann::ordered_json to_json(const WorkspaceFile& f) {
  nlohmann::ordered_json j;
  j["name"] = f.name;
  j["relative"] = f.relative;
  return j;
}

nlohmann::ordered_json to_json(const std::vector<WorkspaceFile>& files) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WorkspaceFile& f : files) list.push_back(to_json(f));
  return list;
}

nlohmann::ordered_json to_json(const Workspace& w) {
  nlohmann::ordered_json j;
  j["name"] = w.name;
  j["path"] = w.path;
  j["files"] = to_json(w.files);
  return j;
}

}  // namespace nuvra::files
