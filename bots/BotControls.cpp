/*
 * Turns a bot's wishes into joystick, button and look input on the touch layer, and keeps its own
 * record of which keys are held, tapped or just released. BeginFrame has to run before a frame's
 * Tap and Hold calls, since it ends the last frame's taps. Hold compares the wanted keys with the
 * record and presses or releases only the difference.
 */
#include "bots/BotControls.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/input/Input.h"

namespace doz::bots {

namespace {
std::string ButtonName(KeyCode key) { return "bot_" + std::to_string(static_cast<int>(key)); }
}  // namespace

void BotControls::Steer(Vec3 worldDirection, Vec3 cameraForward, Vec3 cameraRight) {
  // Walking along cameraRight gives (1, 0); dividing by the length below makes any direction a
  // full tilt.
  glm::vec2 stick(glm::dot(worldDirection, cameraRight), glm::dot(worldDirection, cameraForward));
  float length = glm::length(stick);
  if (length < 1e-4f) return CentreStick();
  _input.Touch().SetJoystick(stick / length);
}

void BotControls::CentreStick() { _input.Touch().SetJoystick(glm::vec2(0)); }

void BotControls::Press(KeyCode key) {
  TouchLayer& touch = _input.Touch();
  TouchLayer::Button* b = touch.FindButton(key);
  if (!b) touch.AddButton(ButtonName(key), key);
  touch.PressButton(key);
}

void BotControls::Release(KeyCode key) { _input.Touch().ReleaseButton(key); }

void BotControls::Tap(KeyCode key) {
  if (_held.count(key)) return;  // already down: a tap would only release it
  // Let go only this frame: pressed again now, the client would see it held, not a new press.
  if (std::find(_released.begin(), _released.end(), key) != _released.end()) return;
  Press(key);
  _tapped.push_back(key);
}

void BotControls::Hold(const std::set<KeyCode>& keys) {
  for (auto it = _held.begin(); it != _held.end();) {
    if (!keys.count(*it)) {
      Release(*it);
      it = _held.erase(it);
    } else {
      ++it;
    }
  }
  for (KeyCode k : keys)
    if (_held.insert(k).second) Press(k);
}

void BotControls::Look(float dx, float dy) { _input.Touch().AddLookDelta({dx, dy}); }

void BotControls::BeginFrame() {
  _released.clear();
  // A key tapped and then held stays down until Hold drops it.
  for (KeyCode k : _tapped)
    if (!_held.count(k)) {
      Release(k);
      _released.push_back(k);
    }
  _tapped.clear();
}

void BotControls::ReleaseAll() {
  // Held keys are skipped here, so the empty Hold must follow.
  BeginFrame();
  Hold({});
  CentreStick();
}

}  // namespace doz::bots
