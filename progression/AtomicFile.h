#pragma once
// Replaces a file's content through a temporary file, a flush to disk and a
// rename, so a crash leaves either the old content or the new, never half.
#include <filesystem>
#include <string_view>

namespace doz {

// False when any step failed; the old file is then untouched.
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text);

}  // namespace doz
