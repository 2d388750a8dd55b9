// The update commands as the page calls them, against a real HTTPS server on this machine. They
// build with the updater's tests, which bring the server.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host_fixture.hpp"
#include "updates/update_fixture.hpp"

namespace nuvra::host::testing {
namespace {

using updates::testing::Json;

// The four commands as the page calls them.
class UpdateCommands : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    server_.emplace(root_);
    const std::string old_program = updates::testing::fake_program("old", 5000);
    const std::string program = updates::testing::fake_program("new", 6000);
    const std::string compressed = updates::testing::gzip(program);
    server_->publish("nuvra-ide.gz", compressed);
    server_->publish("latest.json",
                     key_.envelope(updates::testing::manifest_json(
                                       "0.4.1", program, "/updates/nuvra-ide.gz", compressed)
                                       .dump()));
    updater_.config = updates::testing::test_config(key_, write("app/nuvra-ide", old_program));
    updater_.config.origin = server_->origin();
    updater_.config.ca_file = updates::testing::Certificates::get().ca_file;
    compressed_bytes_ = compressed.size();
  }
  void TearDown() override {
    server_.reset();
    HostTest::TearDown();
  }
  updates::testing::SigningKey key_;
  std::optional<updates::testing::UpdateServer> server_;
  std::size_t compressed_bytes_ = 0;
};

TEST_F(UpdateCommands, CheckDownloadAndInstallAnswerThePage) {
  EXPECT_EQ(call("install_update").error(), "Ilki täzelenişi ýükleň.");
  EXPECT_EQ(call("download_update").error(), "Ilki täzelenişi barlaň.");

  const auto info = call("check_update");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->dump(), "{\"version\":\"0.4.1\",\"notes\":\"Täze zatlar\",\"bytes\":" +
                              std::to_string(compressed_bytes_) + ",\"full_bytes\":" +
                              std::to_string(compressed_bytes_) + ",\"delta\":false}");

  const auto downloaded = call("download_update");
  ASSERT_TRUE(downloaded) << downloaded.error();
  EXPECT_EQ(*downloaded, Json(nullptr));
  const auto [first_event, first] = events_.wait_for(1);
  EXPECT_EQ(first_event, "nuvra-update-progress");
  EXPECT_EQ(first.dump(), "{\"downloaded\":0,\"total\":" + std::to_string(compressed_bytes_) +
                              ",\"delta\":false}");
  EXPECT_EQ(events_.wait_for(events_.size()).second["downloaded"], compressed_bytes_);

  // The staged installer copy is the running program; this one cannot be run, and says so.
  const auto installed = call("install_update");
  EXPECT_EQ(installed.error(), "Exec format error");
  EXPECT_FALSE(application_.status_.has_value());
  EXPECT_EQ(call("install_update").error(), "Ilki täzelenişi ýükleň.");  // the plan was taken
  EXPECT_EQ(*call("finish_update"), Json(nullptr));
}

// A program the system's packages installed, or one this user may not replace, is not offered
// updates of its own.
TEST_F(UpdateCommands, UpdatesComeWithTheSystemsPackagesForAProgramItCannotReplace) {
  EXPECT_EQ(call("update_source").value().dump(), R"({"bySystem":false})");
  updater_.config.running_program = "/usr/bin/env";
  EXPECT_EQ(call("update_source").value().dump(), R"({"bySystem":true})");
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to make";
  updater_.config.running_program = write("app/theirs/nuvra-ide", "program");
  ASSERT_EQ(::chown(updater_.config.running_program.c_str(), 65534, 65534), 0);
  EXPECT_EQ(call("update_source").value().dump(), R"({"bySystem":true})");
}

}  // namespace
}  // namespace nuvra::host::testing
