#include "platform/web/TouchControls.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <glm/geometric.hpp>

#include "engine/input/Input.h"
#include "platform/desktop/UiDrawer.h"

namespace doz::web {
namespace {

struct ButtonDef {
  const char* label;
  KeyCode key;
  glm::vec2 offset;  // from the bottom-right corner, in layout units
  float radius;
};

// The match's actions, as the desktop binds them: attack, use, sprint, drop
// (the monster's area attack), ghost, respawn. Thumb-sized, around the right thumb.
const ButtonDef kButtons[] = {
    {"Hit", KeyCode::Space, {-0.20f, -0.22f}, 0.10f},      {"Use", KeyCode::E, {-0.45f, -0.15f}, 0.075f},
    {"Run", KeyCode::LeftShift, {-0.15f, -0.47f}, 0.075f}, {"Drop", KeyCode::Q, {-0.39f, -0.38f}, 0.065f},
    {"Ghost", KeyCode::G, {-0.11f, -0.68f}, 0.055f},       {"Respawn", KeyCode::R, {-0.31f, -0.60f}, 0.055f},
};

// The joystick's full deflection, in layout units.
constexpr float kStickReach = 0.13f;

glm::vec2 FingerPixel(const SDL_TouchFingerEvent& f, int width, int height) {
  return {f.x * static_cast<float>(width), f.y * static_cast<float>(height)};
}

}  // namespace

TouchControls::TouchControls(Input& input, desktop::UiDrawer& ui) : _input(input), _ui(ui) {
  for (const ButtonDef& b : kButtons) _input.Touch().AddButton(b.label, b.key);
}

// One layout unit is the screen's height: the same reach on every phone.
float TouchControls::Unit(int height) const { return static_cast<float>(height); }

std::vector<TouchControls::ButtonSpot> TouchControls::Layout(int width, int height) const {
  std::vector<ButtonSpot> spots;
  float u = Unit(height);
  glm::vec2 corner(static_cast<float>(width), static_cast<float>(height));
  for (const ButtonDef& b : kButtons) spots.push_back({b.label, b.key, corner + b.offset * u, b.radius * u});
  return spots;
}

void TouchControls::SetInMatch(bool on) {
  if (on == _inMatch) return;
  _inMatch = on;
  if (!on) {
    // Controls going away let go of what they held.
    for (auto& [id, f] : _fingers)
      if (f.role != Role::Widget) Release(f);
    std::erase_if(_fingers, [](const auto& entry) { return entry.second.role != Role::Widget; });
  }
}

void TouchControls::Release(Finger& f) {
  switch (f.role) {
    case Role::Joystick:
      _input.Touch().SetJoystick(glm::vec2(0));
      _stickHeld = false;
      break;
    case Role::Button: _input.Touch().ReleaseButton(f.key); break;
    case Role::Widget: _ui.PointerUp(); break;
    case Role::Look: break;
  }
}

bool TouchControls::Handle(const SDL_Event& e, int width, int height) {
  if (e.type != SDL_FINGERDOWN && e.type != SDL_FINGERMOTION && e.type != SDL_FINGERUP) return false;
  const SDL_TouchFingerEvent& t = e.tfinger;
  glm::vec2 p = FingerPixel(t, width, height);
  float u = Unit(height);
  if (e.type == SDL_FINGERDOWN) {
    Finger f;
    f.start = f.last = p;
    // The game's screens first: a button of the in-match display wins over the controls.
    bool anyWidget = std::any_of(_fingers.begin(), _fingers.end(),
                                 [](const auto& entry) { return entry.second.role == Role::Widget; });
    if (!anyWidget && _ui.PointerDown(p, width, height)) {
      f.role = Role::Widget;
    } else if (!_inMatch) {
      return true;  // outside a match a finger off the widgets does nothing
    } else {
      f.role = Role::Look;
      for (const ButtonSpot& b : Layout(width, height))
        if (glm::distance(p, b.centre) <= b.radius * 1.15f) {
          f.role = Role::Button;
          f.key = b.key;
          _input.Touch().PressButton(b.key);
          break;
        }
      if (f.role == Role::Look && p.x < kJoystickShare * static_cast<float>(width) && !_stickHeld) {
        f.role = Role::Joystick;
        _stickHeld = true;
        _stickCentre = _stickKnob = p;
      }
    }
    _fingers[t.fingerId] = f;
    return true;
  }
  auto it = _fingers.find(t.fingerId);
  if (it == _fingers.end()) return true;
  Finger& f = it->second;
  if (e.type == SDL_FINGERMOTION) {
    switch (f.role) {
      case Role::Widget: _ui.PointerMove(p, width, height); break;
      case Role::Joystick: {
        glm::vec2 d = (p - _stickCentre) / (kStickReach * u);
        if (glm::length(d) > 1.0f) d = glm::normalize(d);
        _stickKnob = _stickCentre + d * kStickReach * u;
        // Screen y grows downward; "Vertical" grows forward.
        _input.Touch().SetJoystick({d.x, -d.y});
        break;
      }
      case Role::Look: {
        // As the desktop's mouse: a tenth of a unit per CSS-sized pixel.
        glm::vec2 d = (p - f.last) * (720.0f / u);
        _input.Touch().AddLookDelta({d.x * 0.1f, -d.y * 0.1f});
        break;
      }
      case Role::Button: break;
    }
    f.last = p;
    return true;
  }
  Release(f);
  _fingers.erase(it);
  return true;
}

void TouchControls::Draw(int width, int height) const {
  if (!_inMatch) return;
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  float u = Unit(height);
  const ImU32 ring = IM_COL32(255, 255, 255, 90), fill = IM_COL32(255, 255, 255, 40),
              held = IM_COL32(255, 220, 120, 120), text = IM_COL32(255, 255, 255, 200);
  // The joystick: where the thumb rests when none holds it.
  glm::vec2 centre = _stickHeld ? _stickCentre : glm::vec2(0.20f * u, static_cast<float>(height) - 0.22f * u);
  glm::vec2 knob = _stickHeld ? _stickKnob : centre;
  dl->AddCircle({centre.x, centre.y}, kStickReach * u, ring, 48, 3.0f);
  dl->AddCircleFilled({knob.x, knob.y}, 0.055f * u, _stickHeld ? held : fill, 32);
  for (const ButtonSpot& b : Layout(width, height)) {
    bool pressed = false;
    for (const auto& button : _input.Touch().Buttons())
      if (button.key == b.key) pressed = button.pressed;
    dl->AddCircleFilled({b.centre.x, b.centre.y}, b.radius, pressed ? held : fill, 40);
    dl->AddCircle({b.centre.x, b.centre.y}, b.radius, ring, 40, 2.0f);
    // Labels a little under a tenth of the button's width per letter, never past its edge.
    float fontSize = std::min(0.045f * u, b.radius * 0.75f);
    ImVec2 size = ImGui::GetFont()->CalcTextSizeA(fontSize, FLT_MAX, 0, b.label.c_str());
    dl->AddText(nullptr, fontSize, {b.centre.x - size.x / 2, b.centre.y - size.y / 2}, text, b.label.c_str());
  }
}

}  // namespace doz::web
