/*
 * Keeps the layer names and a matrix with one row of 32 bits per layer, where bit b of row a says
 * that a and b collide. One table belongs to each App, made on first use, and the LayerMask
 * functions reach the running App's table. Indexes outside the range are turned away before they
 * touch the arrays.
 */
#include "engine/physics/Layers.h"

#include "engine/App.h"

namespace doz {

PhysicsLayers::PhysicsLayers() {
  // Each pair of layers collides until SetCollision clears it.
  _matrix.fill(AllLayers);
  _names[0] = "Default";
  _names[1] = "TransparentFX";
  _names[2] = "Ignore Raycast";
  _names[4] = "Water";
  _names[5] = "UI";
}

PhysicsLayers& PhysicsLayers::Of(App& app) { return app.Services().GetOrEmplace<PhysicsLayers>(); }

bool PhysicsLayers::SetName(int layer, std::string name) {
  if (layer < 0 || layer >= Count) return false;
  _names[static_cast<size_t>(layer)] = std::move(name);
  return true;
}

const std::string& PhysicsLayers::Name(int layer) const {
  static const std::string kNone;
  return layer >= 0 && layer < Count ? _names[static_cast<size_t>(layer)] : kNone;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
  // Layers without a name hold an empty string, which an empty search would match.
  if (name.empty()) return -1;
  for (int i = 0; i < Count; ++i)
    if (_names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

uint32_t PhysicsLayers::GetMask(std::initializer_list<std::string_view> names) const {
  uint32_t m = 0;
  // An unknown name gives -1, which LayerMask::Of turns into an empty mask.
  for (auto n : names) m |= LayerMask::Of(NameToLayer(n));
  return m;
}

void PhysicsLayers::SetCollision(int a, int b, bool collide) {
  if (a < 0 || a >= Count || b < 0 || b >= Count) return;
  // Run for both orders, so the two rows of a pair agree whichever layer is asked.
  auto set = [&](int x, int y) {
    uint32_t bit = 1u << y;
    auto& row = _matrix[static_cast<size_t>(x)];
    row = collide ? (row | bit) : (row & ~bit);
  };
  set(a, b);
  set(b, a);
}

bool PhysicsLayers::Collides(int a, int b) const { return (CollisionMask(a) & LayerMask::Of(b)) != 0; }

uint32_t PhysicsLayers::CollisionMask(int layer) const {
  return layer >= 0 && layer < Count ? _matrix[static_cast<size_t>(layer)] : 0u;
}

namespace LayerMask {
int NameToLayer(std::string_view name) { return PhysicsLayers::Of(App::Current()).NameToLayer(name); }
uint32_t GetMask(std::initializer_list<std::string_view> names) {
  return PhysicsLayers::Of(App::Current()).GetMask(names);
}
}  // namespace LayerMask

}  // namespace doz
