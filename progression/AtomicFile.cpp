/*
 * Writes the text to a temporary file beside the target and renames it over the target once every
 * step has succeeded; otherwise the temporary file is removed.
 */
#include "progression/AtomicFile.h"

#include <unistd.h>

#include <cstdio>

namespace doz {

bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text) {
  auto tmp = file;
  tmp += ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // ok stands last in these tests so that the file is closed even after an earlier step failed.
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace doz
