#pragma once
// The 32 named layers of a client and which layers collide with which.
// A layer mask has bit n set for layer n.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace doz {

class App;

constexpr uint32_t AllLayers = 0xFFFFFFFFu;
// What queries see unless told otherwise: every layer but "Ignore Raycast" (2).
constexpr uint32_t DefaultRaycastLayers = ~(1u << 2);

class PhysicsLayers {
 public:
  static constexpr int Count = 32;
  PhysicsLayers();
  static PhysicsLayers& Of(App& app);

  // Names a layer; false (nothing changed) for an index outside 0..31.
  bool SetName(int layer, std::string name);
  const std::string& Name(int layer) const;
  // -1 when no layer has the name.
  int NameToLayer(std::string_view name) const;
  // Mask of the named layers; unknown names add nothing.
  uint32_t GetMask(std::initializer_list<std::string_view> names) const;

  // Symmetric: a pair of layers collides (bodies, movers and triggers) or not.
  void SetCollision(int a, int b, bool collide);
  bool Collides(int a, int b) const;
  // Layers that collide with `layer`.
  uint32_t CollisionMask(int layer) const;

 private:
  std::array<std::string, Count> _names;
  std::array<uint32_t, Count> _matrix;
};

// Class-wide access through the running client, as game code expects.
namespace LayerMask {
int NameToLayer(std::string_view name);
uint32_t GetMask(std::initializer_list<std::string_view> names);
inline uint32_t Of(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
}  // namespace LayerMask

}  // namespace doz
