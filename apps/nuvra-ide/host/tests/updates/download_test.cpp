// Checking and downloading against a real HTTPS server on this machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>

#include "update_fixture.hpp"
#include "updates/http.hpp"
#include "updates/updater.hpp"

namespace nuvra::host::updates::testing {
namespace {

class Downloads : public nuvra::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    server_.emplace(root_);
    program_path_ = write("app/nuvra-ide", old_program_);
    config_ = test_config(key_, program_path_);
    config_.origin = server_->origin();
    config_.ca_file = Certificates::get().ca_file;
  }
  void TearDown() override {
    server_.reset();
    TempFolder::TearDown();
  }

  // Publishes `program` as version 0.4.1: the gzip, a delta from the old program, the manifest.
  Json release(bool with_delta = false, const std::string& program_text = "") {
    const std::string program = program_text.empty() ? new_program_ : program_text;
    const std::string compressed = gzip(program);
    server_->publish("nuvra-ide-0.4.1.gz", compressed);
    Json manifest = manifest_json("0.4.1", program, "/updates/nuvra-ide-0.4.1.gz", compressed);
    if (with_delta) {
      const std::string patch = make_patch(old_program_, program);
      server_->publish("from-0.4.0.bsdiff", patch);
      manifest["deltas"].push_back(
          delta_json("/updates/from-0.4.0.bsdiff", patch, "0.4.0", old_program_));
    }
    publish(manifest);
    return manifest;
  }
  void publish(const Json& manifest) {
    server_->publish("latest.json", key_.envelope(manifest.dump()));
  }

  std::string check_error() {
    const auto info = check_update(updates_, config_);
    return info ? "(checked)" : info.error();
  }
  std::expected<fs::path, std::string> download() {
    auto envelope = take_envelope(updates_);
    if (!envelope) return std::unexpected(envelope.error());
    return download_update(*envelope, config_,
                           [&](const UpdateProgress& p) { progress_.push_back(p); });
  }
  std::string download_error() {
    const auto plan = download();
    return plan ? "(downloaded)" : plan.error();
  }
  // The progress events as runs: each run starts at 0, with its total and delta flag.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, bool>> runs() const {
    std::vector<std::tuple<std::uint64_t, std::uint64_t, bool>>
        runs;  // last downloaded, total, delta
    for (const UpdateProgress& p : progress_) {
      if (p.downloaded == 0) runs.emplace_back(0, p.total, p.delta);
      std::get<0>(runs.back()) = p.downloaded;
    }
    return runs;
  }

  std::string old_program_ = fake_program("old version", 64 * 1024);
  std::string new_program_ = fake_program("new version", 64 * 1024 + 100);
  SigningKey key_;
  std::optional<UpdateServer> server_;
  fs::path program_path_;
  UpdaterConfig config_;
  Updates updates_;
  std::vector<UpdateProgress> progress_;
};

TEST_F(Downloads, CheckOffersOnlyANewerVersion) {
  release();
  auto info = check_update(updates_, config_);
  ASSERT_TRUE(info) << info.error();
  ASSERT_TRUE(info->has_value());
  EXPECT_EQ((*info)->version, "0.4.1");
  EXPECT_EQ((*info)->notes, "Täze zatlar");
  EXPECT_FALSE((*info)->delta);
  EXPECT_EQ((*info)->bytes, (*info)->full_bytes);

  Json same = release();
  same["version"] = "0.4.0";
  publish(same);
  info = check_update(updates_, config_);
  ASSERT_TRUE(info) << info.error();
  EXPECT_FALSE(info->has_value());
}

TEST_F(Downloads, AFullDownloadIsStagedForTheInstallerCopy) {
  release();
  ASSERT_EQ(check_error(), "(checked)");
  const auto plan = download();
  ASSERT_TRUE(plan) << plan.error();

  const fs::path staging = plan->parent_path();
  EXPECT_EQ(staging.parent_path(), root_ / "data" / "updates");
  EXPECT_EQ(read(staging / "nuvra-ide.next"), new_program_);
  EXPECT_EQ(read(staging / "nuvra-update"), old_program_);
  struct stat info {};
  ASSERT_EQ(::stat((staging / "nuvra-update").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  const Json written = Json::parse(read(*plan));
  EXPECT_EQ(read(*plan), written.dump());  // compact, fields in order
  EXPECT_EQ(written.begin().key(), "envelope");
  EXPECT_EQ(written["target"], program_path_.string());
  EXPECT_EQ(written["old_sha256"], sha256_hex(bytes_of(old_program_)));
  EXPECT_EQ(Bytes(written["envelope"].begin(), written["envelope"].end()),
            bytes_of(read(root_ / "www/updates/latest.json")));

  EXPECT_EQ(runs(),
            (decltype(runs()){{gzip(new_program_).size(), gzip(new_program_).size(), false}}));
  EXPECT_EQ(download_error(), "Ilki täzelenişi barlaň.");  // every download follows its own check
}

TEST_F(Downloads, ADeltaRebuildsTheProgramFromTheRunningOne) {
  const Json manifest = release(true);
  auto info = check_update(updates_, config_);
  ASSERT_TRUE(info && info->has_value());
  EXPECT_TRUE((*info)->delta);
  EXPECT_EQ((*info)->bytes, manifest["deltas"][0]["bytes"]);
  const auto plan = download();
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(read(plan->parent_path() / "nuvra-ide.next"), new_program_);
  const std::uint64_t patch_bytes = manifest["deltas"][0]["bytes"];
  EXPECT_EQ(runs(), (decltype(runs()){{patch_bytes, patch_bytes, true}}));
}

TEST_F(Downloads, AFailingDeltaFallsBackToTheFullProgram) {
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"wrong digest",
       [&] {
         std::string patch = read(root_ / "www/updates/from-0.4.0.bsdiff");
         patch.back() ^= 1;
         server_->publish("from-0.4.0.bsdiff", patch);
       }},
      {"patch for another file",
       [&] {
         std::string another = old_program_;  // close to the running program, but not it
         for (std::size_t i = 100; i < another.size(); i += 100) another[i] ^= 1;
         server_->publish("from-0.4.0.bsdiff", make_patch(another, new_program_));
       }},
      {"missing", [&] { fs::remove(root_ / "www/updates/from-0.4.0.bsdiff"); }},
  };
  for (const auto& [name, breaking] : failures) {
    Json manifest = release(true);
    breaking();
    // Publish the manifest again with the delta's digest and size of what is served now, so that
    // the rebuild itself is what fails.
    if (std::string(name) == "patch for another file") {
      const std::string served = read(root_ / "www/updates/from-0.4.0.bsdiff");
      manifest["deltas"][0]["bytes"] = served.size();
      manifest["deltas"][0]["sha256"] = sha256_hex(bytes_of(served));
      publish(manifest);
    }
    progress_.clear();
    ASSERT_EQ(check_error(), "(checked)") << name;
    const auto plan = download();
    ASSERT_TRUE(plan) << name << ": " << plan.error();
    EXPECT_EQ(read(plan->parent_path() / "nuvra-ide.next"), new_program_) << name;
    const auto seen = runs();
    ASSERT_FALSE(seen.empty()) << name;
    EXPECT_FALSE(std::get<2>(seen.back())) << name;  // the last run is the full program, from 0
    EXPECT_EQ(std::get<0>(seen.back()), std::get<1>(seen.back())) << name;
    if (std::string(name) != "missing") {
      EXPECT_EQ(seen.size(), 2u) << name;
    }
  }
}

TEST_F(Downloads, WhatArrivesMustBeWhatWasSigned) {
  const std::vector<std::tuple<const char*, std::function<void(Json&)>, std::string>> attacks = {
      {"wrong digest",
       [&](Json&) {
         std::string compressed = read(root_ / "www/updates/nuvra-ide-0.4.1.gz");
         compressed[compressed.size() / 2] ^= 1;
         server_->publish("nuvra-ide-0.4.1.gz", compressed);
       },
       "Update checksum mismatch"},
      {"endless",
       [&](Json&) {
         server_->behave("/updates/nuvra-ide-0.4.1.gz", {{"endless", true}});
       },
       "Update exceeds its signed size"},
      {"false length",
       [&](Json&) {
         server_->behave("/updates/nuvra-ide-0.4.1.gz", {{"content_length", 5}});
       },
       "Update size mismatch"},
      {"not found", [&](Json&) { fs::remove(root_ / "www/updates/nuvra-ide-0.4.1.gz"); },
       "The requested URL returned error: 404"},
      {"gzip beyond the program's size",
       [&](Json& m) {
         const std::string bomb = gzip(std::string("\x7f"
                                                   "ELF",
                                                   4) +
                                       std::string(48 << 20, '\0'));
         server_->publish("bomb.gz", bomb);
         m["full"] = artifact_json("/updates/bomb.gz", bomb);
         m["binary_bytes"] = 4096;
         m["binary_sha256"] = sha256_hex(bytes_of(std::string("\x7f"
                                                              "ELF",
                                                              4) +
                                                  std::string(4092, '\0')));
       },
       "Reconstructed application checksum mismatch"},
      {"signed but not a program",
       [&](Json& m) {
         const std::string text(5000, 't');
         server_->publish("text.gz", gzip(text));
         m["full"] = artifact_json("/updates/text.gz", gzip(text));
         m["binary_bytes"] = text.size();
         m["binary_sha256"] = sha256_hex(bytes_of(text));
       },
       "Reconstructed application checksum mismatch"},
  };
  for (const auto& [name, attack, error] : attacks) {
    server_->behave("/updates/nuvra-ide-0.4.1.gz", Json::object());
    Json manifest = release();
    attack(manifest);
    publish(manifest);
    ASSERT_EQ(check_error(), "(checked)") << name;
    EXPECT_EQ(download_error(), error) << name;
  }
  EXPECT_FALSE(fs::exists(root_ / "data" / "updates"));  // nothing was staged
}

TEST_F(Downloads, TheServerIsTheOneItClaimsToBe) {
  release();
  const std::vector<std::pair<std::string, std::string>> origins = {
      {server_->origin("http"), "Protocol \"http\" not supported or disabled in libcurl"},
      {server_->origin("untrusted"), "SSL certificate problem: self-signed certificate"},
      {server_->origin("other_name"),
       "SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
  };
  for (const auto& [origin, error] : origins) {
    config_.origin = origin;
    EXPECT_EQ(check_error(), error) << origin;
  }
}

// A school's HTTPS proxy for the test's life: it relays CONNECT and logs each.
class ConnectProxy {
 public:
  explicit ConnectProxy(const fs::path& log)
      : log_(log), process_(NUVRA_CONNECT_PROXY, {"--log", log.string()}) {}
  std::string address() const { return "http://127.0.0.1:" + process_.first_line(); }
  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path log_;
  ScriptProcess process_;
};

// The proxy variables the HTTP client reads, for one test.
class ProxyVariables {
 public:
  explicit ProxyVariables(const std::string& address) {
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    ::setenv("https_proxy", address.c_str(), 1);
  }
  ~ProxyVariables() { ::unsetenv("https_proxy"); }
};

TEST_F(Downloads, ASchoolProxyAndInformationalAnswersArePassedThrough) {
  release();
  server_->behave("/updates/latest.json", {{"informational", true}});
  EXPECT_EQ(check_error(), "(checked)");

  const ConnectProxy proxy(root_ / "proxy.log");
  const ProxyVariables variables(proxy.address());
  EXPECT_EQ(check_error(), "(checked)");
  EXPECT_EQ(download_error(), "(downloaded)");
  const std::string host = config_.origin.substr(std::string("https://").size());
  EXPECT_NE(proxy.log().find("CONNECT " + host), std::string::npos) << proxy.log();
}

TEST_F(Downloads, AFailureInsideTheReaderStopsTheDownloadWithItsText) {
  release();
  const HttpReader throwing{
      [](std::optional<std::uint64_t>) -> std::expected<void, std::string> { return {}; },
      [](std::span<const std::uint8_t>) -> std::expected<bool, std::string> {
        throw std::bad_alloc();
      },
  };
  const auto got =
      http_get(config_, "/updates/nuvra-ide-0.4.1.gz", std::chrono::seconds(25), throwing);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "The download stopped: std::bad_alloc");
}

// A small file system of its own for the program's folder (a tmpfs; needs root): full, or
// read-only.
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void make_read_only() const {
    ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr);
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

TEST_F(Downloads, AnInstallationThatCannotHappenIsRefusedWhileTheProgramRuns) {
  release();
  const auto install_error = [&]() -> std::string {
    EXPECT_EQ(check_error(), "(checked)");
    const auto plan = download();
    if (!plan) return plan.error();
    EXPECT_TRUE(keep_plan(updates_, *plan));
    const auto installed = install_update(updates_, config_);
    return installed ? "(installer started)" : installed.error();
  };

  // Another running copy of the program holds its shared lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const int fd = ::open(program_path_.c_str(), O_RDONLY);
    ::flock(fd, LOCK_SH);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  EXPECT_EQ(install_error(), "Programmany ýapyň we täzeden synanyşyň. Update target is locked.");
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);

  // With nothing in the way, the installer copy is started (this test's one cannot run).
  EXPECT_EQ(install_error(), "Exec format error");

  // The program on a full disk, and on a read-only one.
  const SmallDisk full(root_ / "full", "96k");
  if (!full.mounted()) GTEST_SKIP() << "no file systems of its own without root";
  config_.running_program = write("full/nuvra-ide", old_program_);
  EXPECT_EQ(install_error(), "Diskde ýer ýetenok. Not enough free space for the update");

  const SmallDisk read_only(root_ / "read-only", "1m");
  config_.running_program = write("read-only/nuvra-ide", old_program_);
  read_only.make_read_only();
  EXPECT_EQ(install_error(),
            "Programmanyň bukjasyna ýazyp bolmaýar. The program's folder is not writable: "
            "Read-only file system");
}

// Each level of the staging path is the user's own, and nobody else may write in it: a link or
// another user's folder there is refused before anything is written.
TEST_F(Downloads, TheStagingFolderIsTheUsersOwnAndNobodyElses) {
  release();
  const fs::path updates = root_ / "data/updates";
  fs::create_directories(updates);
  fs::permissions(updates, fs::perms(0777));
  ASSERT_EQ(check_error(), "(checked)");
  const auto plan = download();
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(fs::status(updates).permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(plan->parent_path()).permissions(), fs::perms(0700));

  fs::remove_all(updates);
  fs::create_directories(root_ / "elsewhere");
  fs::create_symlink(root_ / "elsewhere", updates);
  ASSERT_EQ(check_error(), "(checked)");
  EXPECT_EQ(download_error(), "Invalid staging directory: " + updates.string() + " is a link");
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));

  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
  fs::remove(updates);
  fs::create_directories(updates);
  ASSERT_EQ(::chown(updates.c_str(), 65534, 65534), 0);
  ASSERT_EQ(check_error(), "(checked)");
  EXPECT_EQ(download_error(),
            "Invalid staging directory: " + updates.string() + " belongs to another user");
  EXPECT_TRUE(fs::is_empty(updates));
}

// What the installation starts is the staged plan and the installer copy checked to be this very
// program; whatever was put in their place is never started.
TEST_F(Downloads, OnlyAStagedPlanAndACheckedInstallerCopyAreUsed) {
  release();
  ASSERT_EQ(check_error(), "(checked)");
  const auto plan = download();
  ASSERT_TRUE(plan) << plan.error();
  const fs::path copy = plan->parent_path() / "nuvra-update";
  const fs::path ran = root_ / "ran";
  const auto install_error = [&](const fs::path& planned) {
    EXPECT_TRUE(keep_plan(updates_, planned));
    const auto installed = install_update(updates_, config_);
    return installed ? "(installer started)" : installed.error();
  };

  fs::remove(copy);
  write(copy, "#!/bin/sh\ntouch " + ran.string() + "\n");
  fs::permissions(copy, fs::perms(0755));
  EXPECT_EQ(install_error(*plan), "Update installer changed; download the update again");

  fs::remove(copy);
  fs::create_symlink(write("copy-of-the-program", old_program_), copy);
  EXPECT_EQ(install_error(*plan), "Too many levels of symbolic links");

  fs::create_directories(root_ / "elsewhere");
  fs::copy(plan->parent_path(), root_ / "elsewhere/1-1");
  EXPECT_EQ(install_error(root_ / "elsewhere/1-1/plan.json"), "Invalid staging directory");
  EXPECT_FALSE(fs::exists(ran));
}

TEST_F(Downloads, RedirectsAreNeverFollowed) {
  release();
  server_->behave(
      "/updates/latest.json",
      {{"status", 302}, {"location", server_->origin("elsewhere") + "/updates/latest.json"}});
  EXPECT_EQ(check_error(), "The requested URL returned error: 302");
  EXPECT_FALSE(server_->reached_elsewhere());
}

TEST_F(Downloads, AnOversizedManifestIsNotReadToItsEnd) {
  release();
  server_->behave("/updates/latest.json", {{"endless", true}});
  EXPECT_EQ(check_error(), "Update manifest too large");
  server_->behave("/updates/latest.json", Json::object());
  std::string envelope = key_.envelope(release().dump());
  envelope.resize(131'073, ' ');
  server_->publish("latest.json", envelope);
  EXPECT_EQ(check_error(), "Update manifest too large");
  envelope.pop_back();
  server_->publish("latest.json", envelope);
  EXPECT_EQ(check_error(), "(checked)");
}

TEST_F(Downloads, ASlowServerTimesOut) {
  release();
  server_->behave("/updates/latest.json", {{"slow", true}});
  const std::string error = check_error();
  EXPECT_TRUE(error.starts_with("Operation timed out after 250"))
      << error;  // 25 s for the whole manifest
}

TEST_F(Downloads, AServerThatNeverAnswersTlsTimesOut) {
  config_.origin = server_->origin("silent");
  EXPECT_EQ(check_error(), "SSL connection timeout");  // after the 12 s of the connection
}

TEST_F(Downloads, TheRunningProgramIsReadWithinItsLimit) {
  release();
  config_.limits.program_bytes = 70'000;  // the new program fits
  write("app/nuvra-ide", old_program_ + old_program_);
  EXPECT_EQ(check_error(), "File exceeds update limit");
}

TEST_F(Downloads, APlanForAPathThatIsNotUtf8CannotBeWritten) {
  release();
  const fs::path odd = root_ / "app\xff" / "nuvra-ide";
  fs::create_directories(odd.parent_path());
  fs::copy_file(program_path_, odd);
  config_.running_program = odd;
  ASSERT_EQ(check_error(), "(checked)");
  const std::string error = download_error();
  EXPECT_TRUE(error.starts_with("[json.exception.type_error.316]")) << error;
}

TEST_F(Downloads, APoisonedLockFailsEveryCommand) {
  release();
  poison_for_test(updates_);
  EXPECT_EQ(check_error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(download_error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(install_update(updates_, config_).error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace nuvra::host::updates::testing
