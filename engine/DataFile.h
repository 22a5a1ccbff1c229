#pragma once
// Writing and keeping files of the client's data directory safely.
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace doz {

// Replaces a file's content through a temporary file, a flush to disk and a
// rename, so a crash leaves either the old content or the new, never half.
// False when any step failed; the old file is then untouched.
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text);

// Renames a file that could not be read to FILE.SUFFIX-N, the first free N,
// so it is kept for inspection and never overwritten. The new path, or
// nullopt with `ec` set when it could not be moved.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file, std::string_view suffix,
                                               std::error_code& ec);

}  // namespace doz
