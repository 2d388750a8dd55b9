#include "nuvra/files/recovery.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/file_system.hpp"

namespace nuvra::files {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// A tab as stored, or none when any field is missing or of another type.
std::optional<UnsavedTab> tab_from(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto text_of = [&](const char* key) -> const Json* {
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? &*found : nullptr;
  };
  const auto optional_of = [&](const char* key, std::optional<std::string>& out) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    return true;
  };
  const Json* name = text_of("name");
  const Json* text = text_of("text");
  UnsavedTab tab;
  if (!name || !text || !optional_of("path", tab.path) || !optional_of("digest", tab.digest)) return std::nullopt;
  tab.name = name->get<std::string>();
  tab.text = text->get<std::string>();
  return tab;
}

// Moves the file out of the way under a name of its own, keeping whatever it holds.
std::optional<fs::path> set_aside(const fs::path& file) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(seconds) + (attempt ? "-" + std::to_string(attempt) : "");
    std::error_code error;
    if (fs::exists(fs::symlink_status(aside, error))) continue;
    fs::rename(file, aside, error);
    if (!error) return aside;
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, Error> write_recovery(const fs::path& data_dir, const std::vector<UnsavedTab>& tabs) {
  const fs::path file = data_dir / kRecoveryFileName;
  if (tabs.empty()) {
    std::error_code error;
    fs::remove(file, error);
    if (error) return std::unexpected(error.message());
    return {};
  }
  Json list = Json::array();
  for (const UnsavedTab& tab : tabs) {
    list.push_back({{"name", tab.name}, {"path", optional_text(tab.path)}, {"digest", optional_text(tab.digest)}, {"text", tab.text}});
  }
  const std::string text = Json{{"format", kRecoveryFormat}, {"tabs", std::move(list)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kMaxRecoveryBytes) return std::unexpected(texts::kRecoveryTooLarge);
  std::error_code error;
  fs::create_directories(data_dir, error);
  if (error) return std::unexpected(error.message());
  return platform::write_whole(file, text, 0600);
}

Recovery load_recovery(const fs::path& data_dir) {
  const fs::path file = data_dir / kRecoveryFileName;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return {};
  const auto unusable = [&] { return Recovery{{}, set_aside(file)}; };
  if (!platform::is_regular_file_itself(file)) return unusable();
  auto opened = platform::open_for_reading(file);
  if (!opened) return unusable();
  std::string text(kMaxRecoveryBytes + 1, '\0');
  const auto read = opened->read(text);
  if (!read || *read > kMaxRecoveryBytes) return unusable();
  text.resize(*read);

  const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return unusable();
  const auto format = parsed.find("format");
  const auto tabs = parsed.find("tabs");
  if (format == parsed.end() || !format->is_number_integer() || format->get<std::int64_t>() != kRecoveryFormat ||
      tabs == parsed.end() || !tabs->is_array()) {
    return unusable();
  }
  Recovery recovery;
  for (const Json& element : *tabs) {
    auto tab = tab_from(element);
    if (!tab) return unusable();
    recovery.tabs.push_back(std::move(*tab));
  }
  return recovery;
}

}  // namespace nuvra::files
