#pragma once
// A bot's thumbs: it plays through the touch layer of its client's input,
// exactly as a phone's on-screen joystick and buttons do. A tap is a press in
// one frame and a release in the next (a key tapped every frame goes down
// every other frame, so each tap is a press the client sees); holds last
// until let go.
#include <set>
#include <vector>

#include "common/Types.h"
#include "engine/input/KeyCode.h"

namespace doz {
class Input;
}

namespace doz::bots {

class BotControls {
 public:
  explicit BotControls(Input& input) : _input(input) {}

  // Joystick toward a horizontal world direction, given the camera's
  // horizontal forward and right (movement is camera-relative). Zero: centred.
  void Steer(Vec3 worldDirection, Vec3 cameraForward, Vec3 cameraRight);
  void CentreStick();
  void Tap(KeyCode key);
  // Sets the held keys: every key in `keys` is down, every other held key is let go.
  void Hold(const std::set<KeyCode>& keys);
  // Turns the look pad by a drag (the camera's yaw and pitch follow it).
  void Look(float dx, float dy);
  // Lets go of everything (a bot that stops playing leaves no key down).
  void ReleaseAll();

  // Called once per frame before the brain's new wishes: taps of the last
  // frame are released.
  void BeginFrame();

  const std::set<KeyCode>& Held() const { return _held; }

 private:
  void Press(KeyCode key);
  void Release(KeyCode key);

  Input& _input;
  std::set<KeyCode> _held;
  std::vector<KeyCode> _tapped;
  std::vector<KeyCode> _released;  // taps let go at this frame's start
};

}  // namespace doz::bots
