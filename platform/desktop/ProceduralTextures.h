#pragma once
// The surfaces' grain, made from noise when the game starts (no image files):
// concrete, plaster, tiles, wood, rusted metal and cloth, each a square that
// repeats without a seam. A pattern is two images of the same size:
//   albedo  RGB: the colour multiplier of the material's colour, 128 = 1.0;
//   surface RG: the tangent-space normal's x and y (128 = 0), B: roughness
//           multiplier (128 = 1.0), A: cavity (255 = open, darker in cracks).
// Layer 0 is "flat" (no grain); materials name the others.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace doz::desktop {

struct PatternImage {
  int size = 0;
  std::vector<uint8_t> albedo;   // size * size * 4
  std::vector<uint8_t> surface;  // size * size * 4
};

// The pattern names, in layer order ("flat" first).
const std::vector<std::string_view>& PatternNames();
// The layer of a pattern name; "" is flat; none for an unknown name.
std::optional<int> PatternLayer(std::string_view name);

// One pattern, `size` a power of two from 16 to 1024. The same size and
// layer always give the same pixels.
PatternImage MakePattern(int layer, int size);

}  // namespace doz::desktop
