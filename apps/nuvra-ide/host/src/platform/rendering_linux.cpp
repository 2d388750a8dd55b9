/*
 * Checks for a GPU render node this process can open and, without one, sets the web view's
 * environment switch, which must happen before the view starts.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/rendering.hpp"

namespace nuvra::host::platform {
namespace {

bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    // Opened for reading and writing as proof of access: a node that is merely listed does not
    // count.
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

}  // namespace

bool choose_web_renderer() {
  const bool gpu = has_render_node();
  // A choice the user made in the environment stays.
  if (!gpu) ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  return gpu;
}

}  // namespace nuvra::host::platform
