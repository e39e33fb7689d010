// The default-handler opener for real: GIO looks up the desktop's handler of
// https in a private XDG folder, where the test registers a "browser" that
// records the address it was given.
#include "host/platform/opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/testing/files.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ + "/data/applications");
    fs::create_directories(dir_ + "/config");
    const std::string recorder = dir_ + "/record.sh";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << dir_ << "/opened'\n";
    fs::permissions(recorder, fs::perms(0755));
    std::ofstream(dir_ + "/data/applications/vellumbird-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(dir_ + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=vellumbird-test-browser.desktop\n"
           "x-scheme-handler/https=vellumbird-test-browser.desktop\n";
    // Set before GIO's first use in this process (each test runs in its own).
    ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir_ + "/none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_ + "/no-bus").c_str(), 1);
  }

  // The addresses the recorder got, once `count` lines are there (5 s at most).
  std::vector<std::string> opened(std::size_t count) const {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      lines.clear();
      std::ifstream in(dir_ + "/opened");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return lines;
  }

  const testing::TempFolder folder_{"vellumbird-opener"};
  const std::string dir_ = folder_.path();
};

TEST_F(OpenerTest, HandsCheckedAddressesToTheDefaultHandler) {
  auto opener = create_default_opener();
  ASSERT_TRUE(opener->open("https://example.com/download?v=1.0.3&os=linux"));
  EXPECT_EQ(opened(1), std::vector<std::string>{"https://example.com/download?v=1.0.3&os=linux"});
  // The handler gets the address as the check wrote it, as one argument.
  ASSERT_TRUE(opener->open("HTTP://Example.com:80/a/../b;$(id)"));
  EXPECT_EQ(opened(2),
            (std::vector<std::string>{"https://example.com/download?v=1.0.3&os=linux", "http://Example.com/b;$(id)"}));
}

TEST_F(OpenerTest, RefusedAddressesNeverReachTheHandler) {
  auto opener = create_default_opener();
  for (const char* address :
       {"file:///etc/passwd", "smb://host/share", "https://a@example.com/", "https://example.com/\r\n"}) {
    auto opened_it = opener->open(address);
    ASSERT_FALSE(opened_it) << address;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(dir_ + "/opened"));
}

}  // namespace
}  // namespace vellumbird
