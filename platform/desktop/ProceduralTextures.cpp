/*
 * Pattern functions turn a point of the square into a Texel by mixing noise, hashes and sine
 * waves, and kPatterns lists them in layer order. MakePattern picks one by layer and runs two
 * passes: the first evaluates the function at the centre of each pixel and keeps the heights, the
 * second takes slopes between neighbouring heights and packs the results into bytes. The seeds are
 * constants in the functions, so equal arguments give equal images. A new pattern needs a function
 * and a row at the end of the table.
 */
#include "platform/desktop/ProceduralTextures.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace doz::desktop {
namespace {

constexpr float kPi = 3.14159265f;

// Noise that wraps at the square's edge: the frequency is a power of two, so
// the lattice repeats exactly once per tile.
float Noise(float u, float v, int freq, float seed) {
  // The seed is the third coordinate, so different seeds cut different slices through one 3D
  // noise; that axis need not wrap.
  return stb_perlin_noise3(u * static_cast<float>(freq), v * static_cast<float>(freq), seed, freq, freq, 0);
}

// A few octaves, each twice as fine and half as strong; about -1..1.
float Fbm(float u, float v, int freq, int octaves, float seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Shifting the seed per octave reads a fresh slice for each layer. freq << o stays a power of
    // two when freq is one, so the finer octaves still wrap.
    sum += amp * Noise(u, v, freq << o, seed + static_cast<float>(o) * 7.31f);
    norm += amp;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the range independent of the
  // octave count. Zero octaves would divide 0 by 0.
  return sum / norm;
}

// A repeatable value from 0 to 1, both ends included: unsigned arithmetic may wrap freely, and the
// low 24 bits are divided by their maximum. The salt lets one tile draw separate values for shade
// and tilt.
float Hash(int x, int y, int salt) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(salt) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}

// Eased step from 0 at e0 to 1 at e1, flat outside them. The two edges must differ, or the
// division breaks; halfway between them gives 0.25 * 2 = 0.5.
float Smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// What a pattern says at one point of the square (u, v in 0..1).
struct Texel {
  float r = 1, g = 1, b = 1;  // colour multiplier
  float height = 0;           // relief, metres-ish (scaled by the normal strength)
  float roughness = 1;        // multiplier of the material's
  float cavity = 1;           // 1 open, toward 0 in cracks and joints
};

Texel Flat(float, float, int) { return {}; }

Texel Concrete(float u, float v, int) {
  Texel t;
  float base = Fbm(u, v, 4, 5, 1.3f);
  float stain = Fbm(u, v, 2, 3, 9.1f);
  float pits = Noise(u, v, 64, 3.7f);
  // Only noise peaks above 0.42 become pits, fully deep from 0.6, which leaves them as separate
  // spots.
  float pit = Smooth(0.42f, 0.6f, pits);
  float shade = 0.92f + 0.22f * base - 0.18f * Smooth(0.1f, 0.6f, stain);
  t.r = t.g = t.b = shade * (1 - 0.2f * pit);
  t.b *= 0.97f;
  t.height = 0.5f * base - 0.6f * pit;
  t.roughness = 1.05f + 0.1f * base - 0.3f * Smooth(0.2f, 0.7f, stain);  // damp patches shine a little
  t.cavity = 1 - 0.5f * pit;
  return t;
}

Texel Plaster(float u, float v, int) {
  Texel t;
  float base = Fbm(u, v, 8, 4, 4.2f);
  float water = Fbm(u, v, 1, 4, 2.2f);
  // Cracks run where a warped noise crosses zero.
  float warp = Fbm(u, v, 2, 2, 6.6f);
  // The warp is itself periodic, so bending u by it keeps the crack lines continuous across the
  // edge.
  float c = std::abs(Noise(u + 0.15f * warp, v, 4, 5.5f));
  // The first factor is 1 on the zero line and gone by 0.012; the second fades cracks out over
  // whole regions, so they don't cover the wall evenly.
  float crack = (1 - Smooth(0.0f, 0.012f, c)) * Smooth(-0.1f, 0.3f, Fbm(u, v, 2, 2, 8.2f));
  // Sixteen whole waves fit across the square, so the streaks meet at the edge; water shifts their
  // phase to make them wander.
  float streak = Smooth(0.05f, 0.5f, water) * (0.6f + 0.4f * std::sin(u * 2 * kPi * 16 + 3 * water));
  float shade = 1.0f + 0.08f * base - 0.28f * streak;
  t.r = shade * 1.02f;
  t.g = shade;
  t.b = shade * (0.93f - 0.05f * streak);
  t.r *= 1 - 0.35f * crack;
  t.g *= 1 - 0.35f * crack;
  t.b *= 1 - 0.35f * crack;
  t.height = 0.25f * base - 0.8f * crack;
  t.roughness = 1.1f - 0.15f * streak;
  t.cavity = 1 - 0.6f * crack;
  return t;
}

Texel Tiles(float u, float v, int) {
  Texel t;
  const int n = 4;  // tiles across the square
  float fu = u * n, fv = v * n;
  int tx = static_cast<int>(std::floor(fu)) % n, ty = static_cast<int>(std::floor(fv)) % n;
  float gu = fu - std::floor(fu), gv = fv - std::floor(fv);
  // Distance to the nearest side in tile widths, from 0 at the joint to 0.5 in the middle.
  float edge = std::min(std::min(gu, 1 - gu), std::min(gv, 1 - gv));
  float grout = 1 - Smooth(0.025f, 0.045f, edge);
  float dirt = Fbm(u, v, 4, 4, 8.8f);
  float tile = 0.88f + 0.2f * Hash(tx, ty, 17);
  // A chip needs a noise peak and a place near the rim: the product is 0 at the joint itself and
  // again from 0.2 of a tile inward.
  float chip = Smooth(0.55f, 0.7f, Noise(u, v, 32, 1.1f)) * Smooth(0.0f, 0.12f, edge) * (1 - Smooth(0.1f, 0.2f, edge));
  float shade = tile * (1 - 0.12f * Smooth(0.0f, 0.6f, dirt));
  float g = 0.42f + 0.08f * dirt;
  t.r = (1 - grout) * shade * 1.02f + grout * g;
  t.g = (1 - grout) * shade + grout * g;
  t.b = (1 - grout) * shade * 0.98f + grout * g * 0.95f;
  // Each tile lies a hair crooked.
  t.height = (1 - grout) * (0.6f + 0.02f * (gu - 0.5f) * (Hash(tx, ty, 3) - 0.5f)) - 0.3f * chip;
  t.roughness = (1 - grout) * (0.35f + 0.2f * Smooth(0.0f, 0.6f, dirt)) + grout * 1.2f;
  t.cavity = 1 - 0.55f * grout;
  return t;
}

Texel Wood(float u, float v, int) {
  Texel t;
  const int planks = 4;
  float fv = v * planks;
  int row = static_cast<int>(std::floor(fv)) % planks;
  float gv = fv - std::floor(fv);
  // A shift along u for each row, so neighbouring planks don't carry the same grain side by side.
  float off = Hash(row, 0, 5);
  float grainWarp = Fbm(u + off, v, 2, 3, 3.3f);
  float rings = gv * 6 + grainWarp * 2.5f + std::sin((u + off) * 2 * kPi * 2) * 0.4f;
  float ring = 0.5f + 0.5f * std::sin(rings * 2 * kPi);
  float fibre = Fbm(u + off, v * 0.25f, 16, 2, 4.4f);
  float seam = 1 - Smooth(0.0f, 0.03f, std::min(gv, 1 - gv));
  float plank = 0.85f + 0.3f * Hash(row, 1, 9);
  float shade = plank * (0.78f + 0.25f * ring + 0.08f * fibre);
  t.r = shade * 1.05f * (1 - 0.6f * seam);
  t.g = shade * 0.95f * (1 - 0.6f * seam);
  t.b = shade * 0.85f * (1 - 0.6f * seam);
  t.height = 0.15f * ring + 0.1f * fibre - 0.8f * seam;
  t.roughness = 0.85f + 0.15f * ring;
  t.cavity = 1 - 0.6f * seam;
  return t;
}

Texel Rust(float u, float v, int) {
  Texel t;
  float patch = Fbm(u, v, 4, 6, 12.5f) + 0.25f * Fbm(u, v, 32, 2, 1.9f);
  // Below 0.12 the steel stays bare, above 0.4 it is fully rusted; a patch of 0.26 lies halfway
  // and gives 0.5.
  float rust = Smooth(0.12f, 0.4f, patch);
  float flake = Fbm(u, v, 16, 3, 2.9f);
  float brushed = 0.5f + 0.5f * Noise(u * 0.1f, v, 128, 0.7f);
  // Bare steel grey-blue; rust orange-brown, the colour multiplies the material's grey.
  float steel = 0.9f + 0.1f * brushed;
  float grime = 0.85f + 0.15f * Fbm(u, v, 8, 3, 6.1f);
  t.r = ((1 - rust) * steel + rust * (0.95f + 0.2f * flake)) * grime;
  t.g = ((1 - rust) * steel + rust * (0.5f + 0.12f * flake)) * grime;
  t.b = ((1 - rust) * steel * 1.04f + rust * (0.3f + 0.08f * flake)) * grime;
  t.height = 0.1f * brushed + rust * (0.4f + 0.4f * flake);
  t.roughness = (1 - rust) * 0.45f + rust * 1.25f;
  // Negating flake picks the hollows: only rusted points where flake is below 0 darken, at most to
  // 0.75.
  t.cavity = 1 - 0.25f * rust * Smooth(0.0f, 0.6f, -flake);
  return t;
}

Texel Cloth(float u, float v, int size) {
  Texel t;
  // Threads finer than four pixels would blur to nothing.
  const float threads = static_cast<float>(std::min(64, size / 4));
  // threads is a whole number (32 at size 128, 64 from 256 up), so both waves close at the edge.
  float wu = std::sin(u * 2 * kPi * threads), wv = std::sin(v * 2 * kPi * threads);
  // Over-under: the weft shows where the warp dips.
  float over = (wu * wv > 0) ? 0.5f + 0.5f * std::abs(wu) : 0.5f + 0.5f * std::abs(wv);
  float wear = Fbm(u, v, 4, 3, 5.9f);
  float shade = 0.75f + 0.4f * over - 0.15f * Smooth(0.0f, 0.5f, wear);
  t.r = t.g = t.b = shade;
  t.height = 0.3f * over;
  t.roughness = 1.2f;
  t.cavity = 0.85f + 0.15f * over;
  return t;
}

struct Pattern {
  std::string_view name;
  Texel (*fn)(float, float, int);
  float normalStrength;
};

// The index here is the layer number that PatternLayer returns and MakePattern takes, so
// reordering rows renumbers the layers. "flat" must stay first because an empty name maps to 0.
const Pattern kPatterns[] = {{"flat", &Flat, 0.0f},   {"concrete", &Concrete, 3.0f}, {"plaster", &Plaster, 2.5f},
                             {"tiles", &Tiles, 6.0f}, {"wood", &Wood, 3.5f},         {"rust", &Rust, 3.0f},
                             {"cloth", &Cloth, 2.0f}};

// Rounds, then saturates: 1.5 * 128 = 192 fits, while a multiplier of 2 would give 256 and is held
// at 255. The L suffixes match lround's long, since std::clamp takes a single type.
uint8_t Byte(float x) { return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L)); }

}  // namespace

const std::vector<std::string_view>& PatternNames() {
  // Built once, on the first call; the views point at string literals, so they stay valid for the
  // whole run.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const Pattern& p : kPatterns) n.push_back(p.name);
    return n;
  }();
  return names;
}

std::optional<int> PatternLayer(std::string_view name) {
  if (name.empty()) return 0;
  const auto& names = PatternNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

PatternImage MakePattern(int layer, int size) {
  // Out-of-range arguments are clamped, not refused: size 0 becomes 16 and a layer past the end
  // yields the last pattern. img.size tells the caller which size was made.
  size = std::clamp(size, 16, 1024);
  const Pattern& p = kPatterns[std::clamp(layer, 0, static_cast<int>(std::size(kPatterns)) - 1)];
  PatternImage img;
  img.size = size;
  const size_t n = static_cast<size_t>(size) * static_cast<size_t>(size);
  img.albedo.resize(n * 4);
  img.surface.resize(n * 4);
  // Kept between the passes because a normal needs the heights on all four sides, including pixels
  // a single pass would not have reached yet.
  std::vector<float> height(n);
  std::vector<Texel> texels(n);
  const float inv = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x);
      texels[i] = p.fn((static_cast<float>(x) + 0.5f) * inv, (static_cast<float>(y) + 0.5f) * inv, size);
      height[i] = texels[i].height;
    }
  // The normal from the relief's slope, wrapping at the edges like the pattern.
  auto h = [&](int x, int y) {
    // Adding size first keeps the remainder from going negative: x = -1 becomes size - 1, and x =
    // size becomes 0.
    x = (x + size) % size;
    y = (y + size) % size;
    return height[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
  };
  // At 512 pixels neighbouring heights differ about half as much as at 256, so k doubles and the
  // relief looks equally steep at either size.
  const float k = p.normalStrength * static_cast<float>(size) / 256.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x);
      const Texel& t = texels[i];
      float dx = (h(x + 1, y) - h(x - 1, y)) * 0.5f * k, dy = (h(x, y + 1) - h(x, y - 1)) * 0.5f * k;
      float len = std::sqrt(dx * dx + dy * dy + 1);
      // The normal before scaling is (-dx, -dy, 1). Its z is not stored, as the lit shader adds x
      // and y to the face's own normal.
      float nx = -dx / len, ny = -dy / len;
      uint8_t* a = &img.albedo[i * 4];
      // The lit shader multiplies by 2.0, so 128 of 255 comes back as about 1.0 and multipliers up
      // to nearly 2 fit.
      a[0] = Byte(t.r * 128);
      a[1] = Byte(t.g * 128);
      a[2] = Byte(t.b * 128);
      a[3] = 255;
      uint8_t* s = &img.surface[i * 4];
      s[0] = Byte(128 + nx * 127);
      s[1] = Byte(128 + ny * 127);
      s[2] = Byte(t.roughness * 128);
      s[3] = Byte(t.cavity * 255);
    }
  return img;
}

}  // namespace doz::desktop
