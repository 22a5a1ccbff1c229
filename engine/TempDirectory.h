#pragma once
// A new, empty folder under the system's temporary directory, removed with
// its owner. Clients without a configured data directory, tests and fuzz
// targets all use it.
#include <filesystem>
#include <string_view>

namespace doz {

class TempDirectory {
 public:
  // prefix names the folder: "/tmp/PREFIX-XXXXXX".
  explicit TempDirectory(std::string_view prefix = "dozivaduv");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace doz
