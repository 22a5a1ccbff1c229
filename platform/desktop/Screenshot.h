#pragma once
// Reads back what was drawn (the back buffer, before the swap) and writes it as PNG.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/Result.h"

namespace doz::desktop {

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
};

Pixels ReadBackBuffer(int width, int height);
Result<void> WritePng(const Pixels& pixels, const std::filesystem::path& file);

}  // namespace doz::desktop
