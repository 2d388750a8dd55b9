#include "nuvra/files/recovery.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "own_files.hpp"
#include "platform/file_system.hpp"
#include "set_aside.hpp"

namespace nuvra::files {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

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
  if (!name || !text || !optional_of("path", tab.path) || !optional_of("digest", tab.digest))
    return std::nullopt;
  tab.name = name->get<std::string>();
  tab.text = text->get<std::string>();
  return tab;
}

}  // namespace

std::expected<void, Error> write_recovery(const fs::path& data_dir,
                                          const std::vector<UnsavedTab>& tabs) {
  return write_recovery_file(data_dir / kRecoveryFileName, tabs);
}

std::expected<void, Error> write_recovery_file(const fs::path& file,
                                               const std::vector<UnsavedTab>& tabs) {
  const fs::path data_dir = file.parent_path();
  if (tabs.empty()) {
    std::error_code error;
    fs::remove(file, error);
    if (error) return std::unexpected(error.message());
    return {};
  }
  Json list = Json::array();
  for (const UnsavedTab& tab : tabs) {
    list.push_back({{"name", tab.name},
                    {"path", optional_text(tab.path)},
                    {"digest", optional_text(tab.digest)},
                    {"text", tab.text}});
  }
  const std::string text = Json{{"format", kRecoveryFormat}, {"tabs", std::move(list)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kMaxRecoveryBytes) return std::unexpected(texts::kRecoveryTooLarge);
  std::error_code error;
  fs::create_directories(data_dir, error);
  if (error) return std::unexpected(error.message());
  return platform::write_whole(file, text, 0600);
}

Recovery load_recovery(const fs::path& data_dir) {
  return load_recovery_file(data_dir / kRecoveryFileName);
}

Recovery load_recovery_file(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return {};
  const auto unusable = [&] {
    const Unusable moved = move_unusable(file);
    return Recovery{{}, moved.set_aside, moved.unreadable};
  };
  const auto text = read_own_file(file, kMaxRecoveryBytes);
  if (!text) return unusable();

  const Json parsed = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return unusable();
  const auto format = parsed.find("format");
  const auto tabs = parsed.find("tabs");
  if (format == parsed.end() || !format->is_number_integer() ||
      format->get<std::int64_t>() != kRecoveryFormat || tabs == parsed.end() || !tabs->is_array()) {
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

fs::path recovery_file(const fs::path& data_dir, unsigned slot) {
  return data_dir / (slot == 0 ? std::string(kRecoveryFileName)
                               : "recovery-" + std::to_string(slot + 1) + ".json");
}

namespace {

// More slots than this are never looked for; a window past them shares the last one.
constexpr unsigned kMaxRecoverySlots = 1000;

fs::path lock_of(const fs::path& file) {
  fs::path lock = file;
  lock += ".lock";
  return lock;
}

// The slot whose file has this name, if any.
std::optional<unsigned> slot_of(const std::string& name) {
  if (name == kRecoveryFileName) return 0u;
  if (!name.starts_with("recovery-") || !name.ends_with(".json")) return std::nullopt;
  const std::string digits = name.substr(9, name.size() - 9 - 5);
  if (digits.empty() || digits.size() > 4 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned number = static_cast<unsigned>(std::stoul(digits));
  if (number < 2 || number > kMaxRecoverySlots) return std::nullopt;
  return number - 1;
}

}  // namespace

struct WindowRecovery::Held {
  fs::path data_dir;
  fs::path file;
  std::optional<platform::File> lock;  // none where locks cannot be taken

  // A slot of a window that ended, taken over at the first restore.
  struct TakenOver {
    fs::path file;
    platform::File lock;
    bool pending;  // its file holds tabs that are not in the window's own file yet
  };
  std::vector<TakenOver> taken_over;
  bool restored = false;
  std::set<fs::path> told_unreadable;

  // Adds what one file gave to the answer; true when the file still holds tabs.
  bool add(Recovery& answer, Recovery&& loaded, const fs::path& from) {
    for (UnsavedTab& tab : loaded.tabs) answer.tabs.push_back(std::move(tab));
    if (!answer.set_aside) answer.set_aside = std::move(loaded.set_aside);
    if (loaded.unreadable && !answer.unreadable &&
        told_unreadable.insert(*loaded.unreadable).second) {
      answer.unreadable = std::move(loaded.unreadable);
    }
    std::error_code error;
    return !loaded.unreadable && fs::exists(fs::symlink_status(from, error));
  }

  // Every slot with a file whose lock nobody holds, in order, its lock kept.
  void take_over_free_slots() {
    std::vector<std::pair<unsigned, fs::path>> slots;
    std::error_code error;
    for (fs::directory_iterator it(data_dir, error), end; !error && it != end;
         it.increment(error)) {
      const auto slot = slot_of(utf8_of(it->path().filename()));
      if (slot && it->path() != file) slots.emplace_back(*slot, it->path());
    }
    std::sort(slots.begin(), slots.end());
    for (auto& [slot, path] : slots) {
      auto lock = platform::try_lock_file(lock_of(path));
      if (lock && *lock) taken_over.push_back({std::move(path), std::move(**lock), true});
    }
  }
};

WindowRecovery::WindowRecovery(std::unique_ptr<Held> held) : held_(std::move(held)) {}
WindowRecovery::WindowRecovery(WindowRecovery&&) noexcept = default;
WindowRecovery& WindowRecovery::operator=(WindowRecovery&&) noexcept = default;
WindowRecovery::~WindowRecovery() = default;

WindowRecovery WindowRecovery::claim(const fs::path& data_dir) {
  std::error_code ignored;
  fs::create_directories(data_dir, ignored);
  auto held = std::make_unique<Held>();
  held->data_dir = data_dir;
  for (unsigned slot = 0;; ++slot) {
    const fs::path file = recovery_file(data_dir, slot);
    auto lock = platform::try_lock_file(lock_of(file));
    if (lock && !*lock && slot + 1 < kMaxRecoverySlots) continue;  // a running window's
    held->file = file;
    if (lock && *lock) held->lock = std::move(**lock);
    break;
  }
  return WindowRecovery(std::move(held));
}

const fs::path& WindowRecovery::file() const {
  return held_->file;
}

Recovery WindowRecovery::restore() {
  Held& held = *held_;
  Recovery answer;
  held.add(answer, load_recovery_file(held.file), held.file);
  if (!held.restored) {
    held.restored = true;
    held.take_over_free_slots();
  }
  for (Held::TakenOver& taken : held.taken_over) {
    if (taken.pending) taken.pending = held.add(answer, load_recovery_file(taken.file), taken.file);
  }
  return answer;
}

std::expected<void, Error> WindowRecovery::save(const std::vector<UnsavedTab>& tabs) {
  if (auto written = write_recovery_file(held_->file, tabs); !written) return written;
  // The page sends every tab it shows: those taken over are in this window's file now, or the
  // child let them go.
  for (Held::TakenOver& taken : held_->taken_over) {
    if (!taken.pending) continue;
    std::error_code error;
    fs::remove(taken.file, error);
    taken.pending = static_cast<bool>(error);  // tried again at the next save
  }
  return {};
}

}  // namespace nuvra::files
