/*
 * Replaces files so that readers of the final name never meet a half-written one, and moves
 * unreadable files out of the way under a numbered name. Both functions report failure through
 * their return value.
 */
#include "engine/DataFile.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace doz {

bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text) {
  auto tmp = file;
  tmp += ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    // fflush only hands the data to the system; fsync pushes it to disk, and that must precede the
    // rename.
    ok = fsync(fileno(f)) == 0 && ok;
    // Closing comes before `&& ok`, so the handle is released even after an earlier failure.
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

std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file, std::string_view suffix,
                                               std::error_code& ec) {
  for (int n = 1; n < 1000; ++n) {
    auto aside = file;
    aside += fmt::format(".{}-{}", suffix, n);
    // With suffix "corrupt", an existing FILE.corrupt-1 leads to FILE.corrupt-2.
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    if (ec) return std::nullopt;
    return aside;
  }
  ec = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

}  // namespace doz
