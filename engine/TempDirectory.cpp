#include "engine/TempDirectory.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace doz {

TempDirectory::TempDirectory(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = ".";
  std::string tmpl = (base / (std::string(prefix) + "-XXXXXX")).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) {
    _path = buf.data();
  } else {
    // Should mkdtemp fail, a fixed name still gives the caller a folder.
    _path = base / std::string(prefix);
    std::filesystem::create_directories(_path, ec);
  }
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

}  // namespace doz
