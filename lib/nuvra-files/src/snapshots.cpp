#include "nuvra/files/snapshots.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "nuvra/files/whole_file.hpp"
#include "platform/file_system.hpp"
#include "set_aside.hpp"

namespace nuvra::files {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char*, 5> kEndings = {"finished", "output", "diagnostic", "stopped",
                                                 "budget"};
// No owner's file is read beyond this: the total limit and a margin for the JSON around it.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{80} * 1'048'576;
// About what one snapshot's entry takes in its file, beside its text.
constexpr std::uint64_t kSnapshotEntryBytes = 100;

// FNV-1a: a file name that stays the same from one version of the program to the next.
std::string hash_name(std::string_view owner) {
  std::uint64_t hash = 14'695'981'039'346'656'037ULL;
  for (const char c : owner) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1'099'511'628'211ULL;
  }
  constexpr const char* kDigits = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return name;
}

Json to_json(const SnapshotStore::History& history) {
  Json snapshots = Json::array();
  for (const auto& [snapshot, text] : history.snapshots) {
    const SnapshotOutcome& outcome = snapshot.outcome;
    snapshots.push_back(
        {{"id", snapshot.id},
         {"at", snapshot.at_ms},
         {"text", text},
         {"ending", name_of(outcome.ending)},
         {"code", outcome.code},
         {"line", outcome.line},
         {"budget", outcome.budget},
         {"checks", outcome.checks_passed ? Json(*outcome.checks_passed) : Json(nullptr)}});
  }
  return {{"format", kSnapshotFormat},
          {"owner", history.owner},
          {"next", history.next},
          {"texts", history.texts},
          {"snapshots", std::move(snapshots)}};
}

template <typename T>
bool read_field(const Json& json, const char* key, T& out) {
  const auto found = json.find(key);
  if (found == json.end()) return false;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!found->is_string()) return false;
  } else if constexpr (std::is_unsigned_v<T>) {
    if (!found->is_number_unsigned()) return false;
  } else {
    if (!found->is_number_integer()) return false;
  }
  out = found->get<T>();
  return true;
}

// An owner's history as its file holds it, or none when anything in it is not as written.
std::optional<SnapshotStore::History> history_from(const fs::path& file) {
  const auto bytes = read_regular_file(file, kMaxFileBytes, Beyond::refuse);
  if (!bytes) return std::nullopt;
  const Json json = Json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  SnapshotStore::History history{file, {}, 1, {}, {}, bytes->size()};
  std::int64_t format = 0;
  if (!json.is_object() || !read_field(json, "format", format) || format != kSnapshotFormat ||
      !read_field(json, "owner", history.owner) || !read_field(json, "next", history.next)) {
    return std::nullopt;
  }
  const auto texts = json.find("texts");
  const auto snapshots = json.find("snapshots");
  if (texts == json.end() || !texts->is_array() || snapshots == json.end() ||
      !snapshots->is_array()) {
    return std::nullopt;
  }
  for (const Json& text : *texts) {
    if (!text.is_string()) return std::nullopt;
    history.texts.push_back(text.get<std::string>());
  }
  std::uint64_t last_id = 0;
  for (const Json& element : *snapshots) {
    if (!element.is_object()) return std::nullopt;
    Snapshot snapshot;
    std::size_t text = 0;
    std::string ending;
    SnapshotOutcome& outcome = snapshot.outcome;
    if (!read_field(element, "id", snapshot.id) || !read_field(element, "at", snapshot.at_ms) ||
        !read_field(element, "text", text) || !read_field(element, "ending", ending) ||
        !read_field(element, "code", outcome.code) || !read_field(element, "line", outcome.line) ||
        !read_field(element, "budget", outcome.budget) || text >= history.texts.size() ||
        snapshot.id <= last_id || snapshot.id >= history.next) {
      return std::nullopt;
    }
    const auto named = ending_named(ending);
    const auto checks = element.find("checks");
    if (!named || checks == element.end() || !(checks->is_null() || checks->is_boolean()))
      return std::nullopt;
    outcome.ending = *named;
    if (checks->is_boolean()) outcome.checks_passed = checks->get<bool>();
    snapshot.text_bytes = history.texts[text].size();
    last_id = snapshot.id;
    history.snapshots.emplace_back(std::move(snapshot), text);
  }
  return history;
}

// The snapshot to let go first: the oldest whose checks did not pass, else the oldest; never
// `keep`, the one just stored. None when nothing else is left.
template <typename Each>
std::optional<std::pair<SnapshotStore::History*, std::size_t>> first_out(Each each_history,
                                                                         const Snapshot* keep) {
  std::optional<std::pair<SnapshotStore::History*, std::size_t>> plain, passed;
  const auto older = [](const auto& candidate, const Snapshot& snapshot) {
    if (!candidate) return true;
    const Snapshot& held = candidate->first->snapshots[candidate->second].first;
    return snapshot.at_ms < held.at_ms;
  };
  each_history([&](SnapshotStore::History& history) {
    for (std::size_t i = 0; i < history.snapshots.size(); ++i) {
      const Snapshot& snapshot = history.snapshots[i].first;
      if (&snapshot == keep) continue;
      auto& slot = snapshot.passed() ? passed : plain;
      if (older(slot, snapshot)) slot = {{&history, i}};
    }
  });
  return plain ? plain : passed;
}

}  // namespace

std::optional<Ending> ending_named(std::string_view name) {
  for (std::size_t i = 0; i < kEndings.size(); ++i) {
    if (name == kEndings[i]) return static_cast<Ending>(i);
  }
  return std::nullopt;
}

const char* name_of(Ending ending) {
  return kEndings[static_cast<std::size_t>(ending)];
}

std::string owner_of_path(const fs::path& canonical) {
  return "file:" + utf8_of(canonical);
}

std::string owner_of_tab(std::string_view tab_key) {
  return "tab:" + std::string(tab_key);
}

SnapshotStore SnapshotStore::open(const fs::path& data_dir, SnapshotLimits limits) {
  SnapshotStore store;
  store.folder_ = data_dir / kSnapshotFolder;
  store.limits_ = limits;
  std::error_code error;
  fs::create_directories(store.folder_, error);
  fs::permissions(store.folder_, fs::perms::owner_all, fs::perm_options::replace, error);
  remove_leftover_temporaries(store.folder_);
  // In the order of their names, so that of two files of one owner the same one is kept.
  std::vector<fs::path> files;
  for (fs::directory_iterator it(store.folder_, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = utf8_of(it->path().filename());
    if (!name.starts_with('.') && name.ends_with(".json")) files.push_back(it->path());
  }
  std::ranges::sort(files);
  for (const fs::path& file : files) {
    auto history = history_from(file);
    if (!history || store.histories_.contains(history->owner)) {
      if (auto aside = files::set_aside(file)) store.set_aside_.push_back(std::move(*aside));
      continue;
    }
    std::string owner = history->owner;
    store.histories_.emplace(std::move(owner), std::move(*history));
  }
  return store;
}

std::uint64_t SnapshotStore::total_bytes() const {
  std::uint64_t total = 0;
  for (const auto& [owner, history] : histories_) total += history.bytes;
  return total;
}

std::vector<Snapshot> SnapshotStore::list(const std::string& owner) const {
  std::vector<Snapshot> list;
  if (const auto found = histories_.find(owner); found != histories_.end()) {
    for (const auto& [snapshot, text] : found->second.snapshots) list.push_back(snapshot);
  }
  return list;
}

std::optional<std::string> SnapshotStore::text(const std::string& owner, std::uint64_t id) const {
  const auto found = histories_.find(owner);
  if (found == histories_.end()) return std::nullopt;
  for (const auto& [snapshot, text] : found->second.snapshots) {
    if (snapshot.id == id) return found->second.texts[text];
  }
  return std::nullopt;
}

std::expected<void, Error> SnapshotStore::write(History& history) {
  std::error_code error;
  if (history.snapshots.empty()) {
    fs::remove(history.file, error);
    if (error) return std::unexpected(error.message());
    history.bytes = 0;
    return {};
  }
  const std::string bytes = to_json(history).dump(-1, ' ', false, Json::error_handler_t::replace);
  fs::create_directories(folder_, error);  // removed while the program ran
  if (auto written = platform::write_whole(history.file, bytes, 0600); !written) return written;
  history.bytes = bytes.size();
  return {};
}

void SnapshotStore::drop(History& history, std::size_t index) {
  const std::size_t text = history.snapshots[index].second;
  history.snapshots.erase(history.snapshots.begin() + static_cast<std::ptrdiff_t>(index));
  const bool shared = std::ranges::any_of(history.snapshots,
                                          [text](const auto& held) { return held.second == text; });
  if (shared) return;
  history.texts.erase(history.texts.begin() + static_cast<std::ptrdiff_t>(text));
  for (auto& held : history.snapshots) {
    if (held.second > text) --held.second;
  }
}

std::expected<Snapshot, Error> SnapshotStore::add(const std::string& owner, std::string_view text,
                                                  const SnapshotOutcome& outcome,
                                                  std::int64_t at_ms) {
  auto found = histories_.find(owner);
  if (found == histories_.end()) {
    // A name no other owner's file has, on disk or here.
    const std::string base = hash_name(owner);
    fs::path file;
    std::error_code error;
    for (int n = 1;; ++n) {
      file = folder_ / (base + (n > 1 ? "-" + std::to_string(n) : "") + ".json");
      const bool held = std::ranges::any_of(
          histories_, [&file](const auto& entry) { return entry.second.file == file; });
      if (!held && !fs::exists(fs::symlink_status(file, error))) break;
    }
    found = histories_.emplace(owner, History{file, owner, 1, {}, {}, 0}).first;
  }
  History& history = found->second;
  const History before = history;

  const auto same = std::ranges::find(history.texts, text);
  const std::size_t index = static_cast<std::size_t>(same - history.texts.begin());
  if (same == history.texts.end()) history.texts.emplace_back(text);
  Snapshot snapshot{history.next++, at_ms, outcome, text.size()};
  history.snapshots.emplace_back(snapshot, index);
  while (history.snapshots.size() > limits_.per_owner) {
    const auto out =
        first_out([&](auto visit) { visit(history); }, &history.snapshots.back().first);
    if (!out) break;
    drop(history, out->second);
  }
  if (auto written = write(history); !written) {
    history = before;
    return std::unexpected(written.error());
  }
  if (auto kept = keep_within_total(owner); !kept) return std::unexpected(kept.error());
  return snapshot;
}

std::expected<void, Error> SnapshotStore::keep_within_total(const std::string& newest_owner) {
  // Lets go of snapshots by an estimate of what each frees, writes each file touched once, and
  // goes on while the files as written are still too large.
  while (total_bytes() > limits_.total_bytes) {
    std::set<History*> touched;
    while (total_bytes() > limits_.total_bytes) {
      const auto out = first_out(
          [&](auto visit) {
            for (auto& [owner, history] : histories_) visit(history);
          },
          &histories_.at(newest_owner).snapshots.back().first);
      if (!out) break;
      History& history = *out->first;
      const std::size_t texts = history.texts.size();
      const std::uint64_t text_bytes = history.snapshots[out->second].first.text_bytes;
      drop(history, out->second);
      const std::uint64_t freed =
          kSnapshotEntryBytes + (history.texts.size() < texts ? text_bytes : 0);
      history.bytes -= std::min(history.bytes, freed);
      touched.insert(&history);
    }
    if (touched.empty()) break;
    for (History* history : touched) {
      if (auto written = write(*history); !written) return written;
    }
  }
  std::erase_if(histories_, [](const auto& entry) { return entry.second.snapshots.empty(); });
  return {};
}

}  // namespace nuvra::files
