#include <windows.h>

#include <algorithm>
#include <utility>

#include "terminal/trace_output.hpp"

namespace nuvra::cli::terminal {
namespace {

HANDLE handle_of(TraceOutput::Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
TraceOutput::Handle native(HANDLE handle) {
  return reinterpret_cast<TraceOutput::Handle>(handle);
}

std::string system_error(DWORD code = GetLastError()) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text ? text : L"", length);
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return "system error " + std::to_string(code);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

}  // namespace

// What a name is comes from a handle that may not read or write: a file (or a link to one) on a
// disk gets a new file; a pipe or a device (NUL, CON) is written into. Windows cannot wait for a
// pipe's room with a time limit here, so a write into a pipe waits for its reader.
std::expected<TraceOutput, std::string> TraceOutput::open(const std::filesystem::path& path,
                                                          const std::atomic<bool>&) {
  const HANDLE probe =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return in_new_file(path);
    return std::unexpected(system_error(error));
  }
  const DWORD type = GetFileType(probe);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(probe);
  if (folder) return std::unexpected(system_error(ERROR_DIRECTORY));
  if (type == FILE_TYPE_DISK) return in_new_file(path);
  const HANDLE stream = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream == INVALID_HANDLE_VALUE) return std::unexpected(system_error());
  return TraceOutput(native(stream), path, {}, true);
}

std::expected<TraceOutput, std::string> TraceOutput::in_new_file(
    const std::filesystem::path& target) {
  const std::wstring prefix =
      L"." + target.filename().wstring() + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (int n = 0;; ++n) {
    const std::filesystem::path temporary =
        target.parent_path() / (prefix + std::to_wstring(n) + L".tmp");
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return TraceOutput(native(file), target, temporary, false);
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || n == 99) {
      return std::unexpected(system_error(error));
    }
  }
}

void TraceOutput::close() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
  handle_ = -1;
}

TraceOutput::Written TraceOutput::write(std::string& bytes, Clock::time_point,
                                        const std::atomic<bool>&) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD n = 0;
    if (!WriteFile(handle_of(handle_), bytes.data() + done, wanted, &n, nullptr)) {
      const DWORD error = GetLastError();
      error_ = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE
                   ? "nobody reads the trace any more"
                   : system_error(error);
      bytes.erase(0, done);
      return Written::failed;
    }
    done += n;
  }
  bytes.clear();
  return Written::all;
}

std::expected<void, std::string> TraceOutput::commit() {
  if (temporary_.empty()) {
    close();
    return {};
  }
  const HANDLE file = handle_of(std::exchange(handle_, -1));
  const bool flushed = FlushFileBuffers(file);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!flushed) return std::unexpected(system_error(error));
  // MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk.
  if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(system_error());
  }
  temporary_.clear();
  return {};
}

}  // namespace nuvra::cli::terminal
