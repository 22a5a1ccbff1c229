#pragma once
// Parameters (bool, float with damping, trigger) and a small clip player.
// A template gives an Animator its AnimatorSetup: clips bound to parameters,
// each clip with named events at set times. Every frame the animator picks the
// clip to play (a fired trigger's clip plays once, else the first bool clip
// whose bool holds, else the default clip), advances it by frame time times
// the playback speed, and calls OnAnimationEvent on the components of its
// object for every event whose time was passed. At speed 0 time stands still
// and no event fires.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace doz {

struct AnimationEvent {
  float time = 0;  // seconds from the clip's start
  std::string functionName;
};

struct AnimationClip {
  std::string name;
  float length = 1.0f;
  bool loop = false;
  std::vector<AnimationEvent> events;
};

struct AnimatorSetup {
  enum class Kind { Bool, Trigger };
  struct Binding {
    std::string parameter;
    Kind kind = Kind::Bool;
    AnimationClip clip;
  };
  // Plays when nothing bound is active; an empty name means none.
  AnimationClip defaultClip{"", 1.0f, true, {}};
  std::vector<Binding> bindings;
};

// Components that take animation events derive from this as well as Component.
class AnimationEventListener {
 public:
  virtual ~AnimationEventListener() = default;
  virtual void OnAnimationEvent(std::string_view functionName) = 0;
};

class Animator : public Cloneable<Animator> {
 public:
  Animator() = default;
  Animator(const Animator& o) : Cloneable(o), _setup(o._setup), _speed(o._speed) {}

  static int StringToHash(std::string_view name);

  void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
  void SetBool(int id, bool v);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int id) const;
  void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
  void SetFloat(int id, float v);
  // Moves the value towards v, reaching it in about dampTime seconds.
  void SetFloat(std::string_view name, float v, float dampTime, float deltaTime) {
    SetFloat(StringToHash(name), v, dampTime, deltaTime);
  }
  void SetFloat(int id, float v, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int id) const;
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  bool GetTrigger(std::string_view name) const;
  // How often the trigger was fired so far (what a state stream sends of a one-shot).
  uint32_t TriggerCount(std::string_view name) const;

  float speed() const { return _speed; }
  void SetSpeed(float s) { _speed = s; }

  void SetSetup(std::shared_ptr<const AnimatorSetup> setup);
  const AnimatorSetup* setup() const { return _setup.get(); }
  // The clip playing now ("" when none) and its time.
  const std::string& CurrentClipName() const;
  float CurrentClipTime() const { return _clipTime; }

  // Advances by dt (the frame loop calls Update; tests may call this).
  void Advance(float dt);
  void Update() override;

 private:
  const AnimationClip* Choose(int& binding) const;
  void Fire(const AnimationClip& clip, float from, float to);

  std::shared_ptr<const AnimatorSetup> _setup;
  float _speed = 1.0f;
  std::map<int, bool> _bools;
  std::map<int, float> _floats;
  std::map<int, float> _floatVelocity;
  std::map<int, bool> _triggers;
  std::map<int, uint32_t> _triggerCounts;
  int _current = -2;  // binding index, -1 the default clip, -2 none yet
  float _clipTime = 0;
};

}  // namespace doz
