#include "updates/plan.hpp"

#include <nlohmann/json.hpp>

#include "platform/program_files.hpp"
#include "updates/digest.hpp"

namespace nuvra::host::updates {

using Json = nlohmann::ordered_json;

std::expected<std::string, std::string> plan_json(const Plan& plan) {
  Json json = Json::object();
  json["envelope"] = plan.envelope;
  json["target"] = plan.target.string();
  json["old_sha256"] = plan.old_sha256;
  try {
    return json.dump();
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<LoadedPlan, std::string> load_plan(const std::filesystem::path& path,
                                                 const UpdaterConfig& config) {
  const auto file = platform::read_limited(path, config.limits.plan_bytes);
  if (!file) return std::unexpected(file.error());

  LoadedPlan loaded;
  try {
    const Json json = Json::parse(file->bytes.begin(), file->bytes.end());
    if (!json.is_object()) return std::unexpected("invalid type: expected a plan object");
    const auto field = [&](const char* name) -> const Json& {
      const auto found = json.find(name);
      if (found == json.end())
        throw std::invalid_argument(std::string("missing field `") + name + "`");
      return *found;
    };
    const auto wrong = [](const char* name) {
      return std::unexpected(std::string("invalid type for field `") + name + "`");
    };
    const Json& envelope = field("envelope");
    if (!envelope.is_array()) return wrong("envelope");
    for (const Json& byte : envelope) {
      if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return wrong("envelope");
      loaded.plan.envelope.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
    }
    const Json& target = field("target");
    const Json& digest = field("old_sha256");
    if (!target.is_string()) return wrong("target");
    if (!digest.is_string()) return wrong("old_sha256");
    loaded.plan.target = target.get<std::string>();
    loaded.plan.old_sha256 = digest.get<std::string>();
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  } catch (const std::invalid_argument& error) {
    return std::unexpected(std::string(error.what()));
  }

  auto manifest = verify_envelope(loaded.plan.envelope, config);
  if (!manifest) return std::unexpected(manifest.error());
  loaded.manifest = std::move(*manifest);
  const auto& target = loaded.plan.target;
  if (!target.is_absolute() || target.filename() != config.program_file ||
      !is_sha256_hex(loaded.plan.old_sha256)) {
    return std::unexpected(kInvalidUpdateTarget);
  }
  return loaded;
}

}  // namespace nuvra::host::updates
