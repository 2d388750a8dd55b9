// The document store's calls on Windows: wide-character paths throughout, and the extended-length
// form ("\\?\C:\...") for canonical paths.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "file_system.hpp"

namespace nuvra::files::platform {
namespace {

HANDLE handle_of(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
NativeHandle native(HANDLE handle) {
  return reinterpret_cast<NativeHandle>(handle);
}

std::string utf8_of_wide(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

Error describe(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "System error " + std::to_string(code);
  std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(text, &LocalFree);
  std::string message = utf8_of_wide(text, static_cast<int>(length));
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

std::expected<std::filesystem::path, Error> final_path(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::unexpected(last_error());
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReplaceAttempts = 20;  // about 0.2 s in all

// A path as the system calls take it: made absolute, "/" read as "\\" and "." and ".." resolved
// as Windows resolves them (by the text), then in the extended-length form so that long paths
// work. The store's own canonical paths are in that form already; a name joined to one of them
// is resolved the same way.
std::wstring system_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  if (text.starts_with(L"\\\\?\\UNC\\"))
    text = L"\\\\" + text.substr(8);
  else if (text.starts_with(L"\\\\?\\"))
    text = text.substr(4);
  const DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path.native();  // the call that takes it reports why
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(text.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path.native();
  full.resize(length);
  if (full.starts_with(L"\\\\.\\")) return full;  // a device
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

Error last_error() {
  return describe(GetLastError());
}

std::expected<std::filesystem::path, Error> canonical(const std::filesystem::path& path) {
  // Opening the path itself (folders too) and asking for the final path resolves links and
  // junctions the way the system does.
  const HANDLE handle = CreateFileW(system_path(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  File owner(native(handle));
  return final_path(handle);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(handle_of(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

File::~File() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}

std::expected<std::uint64_t, Error> File::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(handle_), &size)) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::expected<std::filesystem::path, Error> File::opened_path() const {
  return final_path(handle_of(handle_));
}

std::expected<void, Error> File::take_mode_of(const std::filesystem::path& model) {
  // Access on Windows comes from the folder's inherited rights; what a replaced file keeps of the
  // old one are its hidden and archive marks.
  const DWORD attributes = GetFileAttributesW(system_path(model).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_error());
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handle_of(handle_), FileBasicInfo, &info, sizeof info)) {
    return std::unexpected(last_error());
  }
  info.FileAttributes = (info.FileAttributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN}) |
                        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(handle_of(handle_), FileBasicInfo, &info, sizeof info)) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<std::size_t, Error> File::read(std::span<char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(handle_of(handle_), out.data() + done, wanted, &got, nullptr))
      return std::unexpected(last_error());
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::expected<void, Error> File::write_all_and_flush(std::span<const char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
    DWORD put = 0;
    if (!WriteFile(handle_of(handle_), bytes.data() + done, wanted, &put, nullptr)) {
      return std::unexpected(last_error());
    }
    done += put;
  }
  if (!FlushFileBuffers(handle_of(handle_))) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> File::close() {
  const NativeHandle handle = std::exchange(handle_, -1);
  if (handle != -1 && !CloseHandle(handle_of(handle))) return std::unexpected(last_error());
  return {};
}

std::expected<File, Error> open_for_reading(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::unexpected(Error(kIsADirectory));
  }
  const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  File file(native(handle));
  // Devices and pipes (CON, NUL, \\.\pipe\...) are not documents.
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::unexpected(Error(kNotARegularFile));
  return file;
}

std::expected<void, Error> check_writable(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_error());
  if (attributes & FILE_ATTRIBUTE_READONLY) return std::unexpected(describe(ERROR_ACCESS_DENIED));
  // The rights on the file: open it for writing without changing it.
  const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  CloseHandle(handle);
  return {};
}

bool metadata_readable(const std::filesystem::path& path) {
  return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::expected<File, Error> create_exclusive(const std::filesystem::path& path, unsigned /*mode*/) {
  // CREATE_NEW fails on any existing name, links and junctions included. The folders the store
  // writes in are the user's own, so the file needs no rights beyond what it inherits. Others may
  // read it, and it may be renamed over its target while still open, as on POSIX.
  const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  return File(native(handle));
}

std::expected<void, Error> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  // MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk. While another rename
  // over the same target is under way (another writer, or a scanner that opened it), the system
  // refuses for a moment: tried again a few times before giving up.
  for (DWORD attempt = 1;; ++attempt) {
    if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    const DWORD code = GetLastError();
    if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) ||
        attempt == kReplaceAttempts) {
      return std::unexpected(describe(code));
    }
    Sleep(attempt);
  }
}

std::expected<bool, Error> move_to_free_name(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the system refuses a name that is taken.
  if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
  return std::unexpected(describe(code));
}

std::uint64_t process_id() {
  return GetCurrentProcessId();
}

std::expected<std::optional<File>, Error> try_lock_file(const std::filesystem::path& path,
                                                        unsigned /*mode*/) {
  const HANDLE handle =
      CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  File file(native(handle));
  // The lock belongs to this handle: another handle, of this process or another, is refused.
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                  MAXDWORD, &whole)) {
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<File>();
    return std::unexpected(describe(code));
  }
  return std::optional<File>(std::move(file));
}

bool process_running(std::uint64_t pid) {
  if (pid == 0 || pid > MAXDWORD) return false;
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr)
    return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to open
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

bool is_regular_file_itself(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool is_link(const std::filesystem::path& path) {
  // The reparse tag comes with the directory entry. Symbolic links and junctions are name
  // surrogates; other reparse points (cloud placeholders, deduplicated files) are the files
  // themselves. A reparse point whose tag the system does not give (0, which no real tag is, as
  // Wine reports its links) counts as a link.
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(system_path(path).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return entry.dwReserved0 == 0 || IsReparseTagNameSurrogate(entry.dwReserved0);
}

std::expected<std::filesystem::path, Error> user_data_folder() {
  wchar_t* folder = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(folder, &CoTaskMemFree);
  if (FAILED(result) || folder == nullptr)
    return std::unexpected(Error("the user's data folder cannot be resolved"));
  return std::filesystem::path(folder);
}

}  // namespace nuvra::files::platform
