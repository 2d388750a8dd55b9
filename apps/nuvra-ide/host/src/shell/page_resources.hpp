// The page's files, compiled into the program as a GResource bundle.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

namespace nuvra::host::shell {

struct PageFile {
  GBytes* bytes;  // owned by the caller
  std::string content_type;
};

// The file at a request path such as "/index.html" ("/" gives the page's entry).
std::optional<PageFile> find_page_file(const std::string& path);

}  // namespace nuvra::host::shell
