/*
 * Copies the back buffer into memory with its top row first and writes such pixels out as a PNG;
 * the read needs a current OpenGL context.
 */
#include "platform/desktop/Screenshot.h"

#include <stb_image_write.h>

#include <cstring>

#include "platform/desktop/GlFunctions.h"

namespace doz::desktop {

Pixels ReadBackBuffer(int width, int height) {
  Pixels p;
  if (width <= 0 || height <= 0) return p;
  p.width = width;
  p.height = height;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Rows must be packed tightly to fit `raw`: with OpenGL's default alignment of 4, a width of 5
  // would take 16 bytes a row instead of 15.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  // OpenGL's rows start at the bottom.
  p.rgb.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    std::memcpy(p.rgb.data() + static_cast<size_t>(y) * row, raw.data() + static_cast<size_t>(height - 1 - y) * row,
                row);
  return p;
}

Result<void> WritePng(const Pixels& p, const std::filesystem::path& file) {
  if (p.width <= 0 || p.height <= 0) return Failure("nothing to write");
  if (!stbi_write_png(file.string().c_str(), p.width, p.height, 3, p.rgb.data(), p.width * 3))
    return Failure("cannot write " + file.string());
  return Success();
}

}  // namespace doz::desktop
