// The page's tab strip, kept in memory: the page sends it whenever it changes, and a page whose
// process was replaced asks for it back when it starts, so that it shows the same tabs in the same
// order with the same one active. Both run on the event loop and never touch the disk.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"

namespace nuvra::host {
namespace {

// All the tabs' texts together; a page never holds this much (a document is at most 1 MiB).
constexpr std::uint64_t kMaxSessionBytes = std::uint64_t{64} * 1'048'576;
constexpr const char* kSessionTooLarge = "Açyk tablar 64 MiB çäginden uly.";

std::vector<std::uint64_t> stop_lines_of(const Arguments& tab) {
  std::vector<std::uint64_t> lines;
  for (const Json& line : tab.list("stopLines")) {
    if (!line.is_number_unsigned() &&
        !(line.is_number_integer() && line.get<std::int64_t>() >= 0)) {
      throw ArgumentError("invalid args `stopLines` for command `keep_session`: invalid value: " +
                          line.dump() + ", expected an unsigned integer");
    }
    lines.push_back(line.get<std::uint64_t>());
  }
  return lines;
}

std::expected<KeptSession, std::string> session_from(const Json& args) {
  const Arguments arguments("keep_session", args);
  KeptSession session;
  session.active = arguments.optional_text("active");
  std::uint64_t bytes = 0;
  for (const Json& element : arguments.list("tabs")) {
    const Arguments tab("keep_session", element);
    KeptTab kept{tab.text("key"),
                 tab.text("name"),
                 tab.text("content"),
                 tab.text("saved"),
                 tab.optional_text("fileId"),
                 tab.optional_text("path"),
                 stop_lines_of(tab),
                 tab.flag("readOnly")};
    bytes += kept.content.size() + kept.saved.size() + kept.name.size();
    if (bytes > kMaxSessionBytes) return std::unexpected(kSessionTooLarge);
    session.tabs.push_back(std::move(kept));
  }
  return session;
}

// A tab as the page takes it back. Its document is named only while the store still has it open
// at the same path; otherwise the text comes back as a new program, so a save never goes to a
// file the tab no longer shows. Handed-in work is never saved, and keeps its text as it came.
Json tab_json(const KeptTab& tab, const files::DocumentStore& documents) {
  bool open = false;
  if (tab.file_id && tab.path) {
    const auto found = documents.entries.find(*tab.file_id);
    open = found != documents.entries.end() && found->second.path.string() == *tab.path;
  }
  Json json = {{"key", tab.key},
               {"name", tab.name},
               {"content", tab.content},
               {"saved", open || tab.read_only ? tab.saved : std::string()},
               {"file_id", open ? Json(*tab.file_id) : Json(nullptr)},
               {"path", open ? Json(*tab.path) : Json(nullptr)},
               {"stop_lines", tab.stop_lines}};
  if (tab.read_only) json["read_only"] = true;
  return json;
}

}  // namespace

void CommandTable::add_session_commands() {
  add("keep_session", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    std::expected<KeptSession, std::string> session;
    try {
      session = session_from(args);
    } catch (const ArgumentError& error) {
      session = std::unexpected(error.what());
    }
    auto kept = lock_member(host.state.session);
    if (!kept) return std::unexpected(kept.error());
    if (!session) {
      // A strip that cannot be kept whole is not kept at all: a new page then takes the
      // recovery file's tabs rather than an older strip.
      (**kept).reset();
      return std::unexpected(session.error());
    }
    **kept = std::move(*session);
    return Json(nullptr);
  });

  // Null until a page of this process has kept its strip.
  add("restore_session", Runs::OnEventLoop, [](HostContext& host, const Json&) -> CommandResult {
    auto kept = lock_member(host.state.session);
    if (!kept) return std::unexpected(kept.error());
    if (!**kept) return Json(nullptr);
    auto documents = lock_member(host.state.documents);
    if (!documents) return std::unexpected(documents.error());
    Json tabs = Json::array();
    for (const KeptTab& tab : (**kept)->tabs) tabs.push_back(tab_json(tab, **documents));
    return Json{{"tabs", std::move(tabs)},
                {"active", (**kept)->active ? Json(*(**kept)->active) : Json(nullptr)}};
  });
}

}  // namespace nuvra::host
