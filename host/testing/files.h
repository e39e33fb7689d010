// Temporary folders and whole files in tests. Test code only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace vellumbird::testing {

// A fresh folder under GoogleTest's temporary folder, removed with its
// contents when the object goes. Throws when it cannot be made, so a test
// never writes into a folder that is not its own.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name = "vellumbird") {
    std::string pattern = ::testing::TempDir() + std::string(name) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder " + pattern);
    path_ = std::move(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;  // a test that fails half-way may leave anything behind
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The whole file as bytes; empty when it cannot be read (the assertion on
// the contents then says so).
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace vellumbird::testing
