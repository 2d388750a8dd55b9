#include "app/startup.hpp"

#include <algorithm>
#include <cctype>

#include "nuvra/core/lesson.hpp"
#include "nuvra/files/recent.hpp"
#include "nuvra/files/recovery.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"

namespace nuvra::host {
bool is_lesson_path(std::string_view path) {
  constexpr std::string_view extension = kLessonExtension;
  return path.size() > extension.size() &&
         std::equal(extension.rbegin(), extension.rend(), path.rbegin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

void set_up(AppState& state, const std::filesystem::path& data_dir,
            const std::vector<std::string>& arguments) {
  std::vector<std::string> recent = files::load_recent(data_dir);
  if (auto locked = lock_member(state.recent)) **locked = std::move(recent);
  if (auto locked = lock_member(state.data_dir)) **locked = data_dir;
  files::remove_leftover_temporaries(data_dir);
  if (auto recovery = lock_member(state.recovery))
    (*recovery)->emplace(files::WindowRecovery::claim(data_dir));

  // Arguments that are not source files (the updater's switches among them) are skipped, and so
  // is any file that cannot be opened: no message at start-up.
  const std::size_t count = std::min(arguments.size(), kMaxStartupArguments);
  for (std::size_t i = 0; i < count; ++i) {
    // The first lesson pack (a double-click on one) is for the page to open.
    if (!arguments[i].starts_with("--") && is_lesson_path(arguments[i])) {
      auto lesson = lock_member(state.startup_lesson);
      std::error_code error;
      auto path = std::filesystem::absolute(files::path_of_utf8(arguments[i]), error);
      if (lesson && !**lesson && !error) **lesson = std::move(path);
      continue;
    }
    if (!files::is_source_path(arguments[i])) continue;
    std::expected<files::Document, std::string> document;
    {
      auto documents = lock_member(state.documents);
      if (!documents) continue;
      document = files::open_document(**documents, arguments[i]);
    }
    if (!document) continue;
    {
      auto recent_list = lock_member(state.recent);
      auto folder = lock_member(state.data_dir);
      if (recent_list && folder)
        (void)files::remember_recent(**recent_list, **folder, document->path);
    }
    if (auto startup = lock_member(state.startup_docs)) (*startup)->push_back(*document);
  }
}

std::filesystem::path own_recovery_file(AppState& state) {
  if (auto recovery = lock_member(state.recovery); recovery && **recovery)
    return (**recovery)->file();
  auto folder = lock_member(state.data_dir);
  return folder ? **folder / files::kRecoveryFileName
                : std::filesystem::path(files::kRecoveryFileName);
}

}  // namespace nuvra::host
