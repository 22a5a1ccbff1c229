/*
 * Holds the state of on-screen controls, with at most one button per key code, until Input samples
 * it.
 */
#include "engine/input/TouchLayer.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace doz {

TouchLayer::Button& TouchLayer::AddButton(std::string name, KeyCode key) {
  if (Button* b = FindButton(key)) return *b;
  _buttons.push_back({std::move(name), key});
  // The reference points into the vector, so adding another button may invalidate it.
  return _buttons.back();
}

TouchLayer::Button* TouchLayer::FindButton(KeyCode key) {
  for (auto& b : _buttons)
    if (b.key == key) return &b;
  return nullptr;
}

void TouchLayer::PressButton(KeyCode key) {
  // Pressing a key that has no button yet creates a nameless one.
  Button& b = AddButton("", key);
  if (!b.pressed) ++b.downEvents;
  b.pressed = true;
}

void TouchLayer::ReleaseButton(KeyCode key) {
  if (Button* b = FindButton(key)) b->pressed = false;
}

void TouchLayer::SetJoystick(glm::vec2 v) {
  float len = glm::length(v);
  _joystick = len > 1.0f ? v / len : v;
}

}  // namespace doz
