/*
 * Parameters live in maps keyed by hashed name, and playback state is the pair _current and
 * _clipTime. Each frame Update hands the frame's delta time to Advance, which asks Choose for a
 * clip unless a one-shot is still running, then moves _clipTime and passes the covered interval to
 * Fire. Setting a parameter therefore shows no effect until the next Advance.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"

namespace doz {

int Animator::StringToHash(std::string_view name) {
  // FNV-1a: stable across runs and machines, as replicated parameter ids must be.
  uint32_t h = 2166136261u;
  for (char c : name) {
    // Without the cast, a byte above 127 would sign-extend where char is signed and give a
    // different id there.
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

void Animator::SetBool(int id, bool v) { _bools[id] = v; }
bool Animator::GetBool(int id) const {
  auto it = _bools.find(id);
  return it != _bools.end() && it->second;
}
void Animator::SetFloat(int id, float v) {
  _floats[id] = v;
  // Drops the speed left from earlier damping, so a later damped call starts from rest.
  _floatVelocity[id] = 0;
}
void Animator::SetFloat(int id, float v, float dampTime, float deltaTime) {
  if (dampTime <= 0) return SetFloat(id, v);
  // A parameter not set before starts at 0 and is damped from there; the velocity must persist
  // between calls for the smoothing to work.
  float& cur = _floats[id];
  cur = Mathf::SmoothDamp(cur, v, _floatVelocity[id], dampTime, deltaTime);
}
float Animator::GetFloat(int id) const {
  auto it = _floats.find(id);
  return it == _floats.end() ? 0.0f : it->second;
}
void Animator::SetTrigger(int id) {
  _triggers[id] = true;
  // The count survives ResetTrigger, so a trigger already consumed by playback can still be
  // noticed.
  ++_triggerCounts[id];
}
uint32_t Animator::TriggerCount(std::string_view name) const {
  auto it = _triggerCounts.find(StringToHash(name));
  return it == _triggerCounts.end() ? 0 : it->second;
}
void Animator::ResetTrigger(int id) { _triggers[id] = false; }
bool Animator::GetTrigger(std::string_view name) const {
  auto it = _triggers.find(StringToHash(name));
  return it != _triggers.end() && it->second;
}

void Animator::SetSetup(std::shared_ptr<const AnimatorSetup> setup) {
  _setup = std::move(setup);
  // Choose never yields -2, so the next Advance sees a change and starts its clip from 0.
  // Parameters are kept.
  _current = -2;
  _clipTime = 0;
}

const std::string& Animator::CurrentClipName() const {
  static const std::string kNone;
  if (!_setup || _current == -2) return kNone;
  if (_current == -1) return _setup->defaultClip.name;
  return _setup->bindings[static_cast<size_t>(_current)].clip.name;
}

// Needs a setup. Triggers win over bools wherever they stand in the list; within a kind the first
// binding wins. The binding is -1 even when there is no default clip and the result is null.
const AnimationClip* Animator::Choose(int& binding) const {
  const auto& b = _setup->bindings;
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i].kind == AnimatorSetup::Kind::Trigger && GetTrigger(b[i].parameter)) {
      binding = static_cast<int>(i);
      return &b[i].clip;
    }
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i].kind == AnimatorSetup::Kind::Bool && GetBool(b[i].parameter)) {
      binding = static_cast<int>(i);
      return &b[i].clip;
    }
  binding = -1;
  return _setup->defaultClip.name.empty() ? nullptr : &_setup->defaultClip;
}

void Animator::Fire(const AnimationClip& clip, float from, float to) {
  for (const auto& ev : clip.events) {
    // An event at 0 fires when the clip starts (from is then just below 0).
    if (!(ev.time > from && ev.time <= to)) continue;
    // Handles are gathered first because a listener may add or destroy components while it is
    // called.
    std::vector<Ref<Component>> targets;
    for (auto& c : gameObject().components())
      if (dynamic_cast<AnimationEventListener*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets)
      if (Component* c = r.Get(); c && c->isActiveAndEnabled())
        dynamic_cast<AnimationEventListener*>(c)->OnAnimationEvent(ev.functionName);
  }
}

void Animator::Advance(float dt) {
  if (!_setup) return;
  // A playing one-shot trigger clip runs to its end before anything else.
  bool playingOneShot = _current >= 0 &&
                        _setup->bindings[static_cast<size_t>(_current)].kind == AnimatorSetup::Kind::Trigger &&
                        _clipTime < _setup->bindings[static_cast<size_t>(_current)].clip.length;
  if (!playingOneShot) {
    int next;
    const AnimationClip* clip = Choose(next);
    if (next != _current) {
      _current = clip ? next : -2;
      _clipTime = 0;
      if (next >= 0 && _setup->bindings[static_cast<size_t>(next)].kind == AnimatorSetup::Kind::Trigger)
        ResetTrigger(_setup->bindings[static_cast<size_t>(next)].parameter);
      if (clip) Fire(*clip, -1.0f, 0.0f);
    } else if (next >= 0 && _setup->bindings[static_cast<size_t>(next)].kind == AnimatorSetup::Kind::Trigger) {
      // The same trigger fired again after its clip ended: play it anew.
      ResetTrigger(_setup->bindings[static_cast<size_t>(next)].parameter);
      _clipTime = 0;
      Fire(*clip, -1.0f, 0.0f);
    }
  }
  if (_current == -2) return;
  const AnimationClip& clip =
      _current == -1 ? _setup->defaultClip : _setup->bindings[static_cast<size_t>(_current)].clip;
  float step = dt * _speed;
  // Also keeps the loop below finite: subtracting a zero length would never bring the time down.
  if (step <= 0 || clip.length <= 0) return;
  float from = _clipTime, to = _clipTime + step;
  if (clip.loop) {
    // Fire through every wrap of the loop.
    while (to > clip.length) {
      Fire(clip, from, clip.length);
      to -= clip.length;
      // Just below 0, so an event at 0 fires on each wrap. With length 1, time 0.9 and step 0.3,
      // the intervals are 0.9 to 1.0, then about 0 to 0.2.
      from = -1e-6f;
    }
    Fire(clip, from, to);
    _clipTime = to;
  } else {
    // Once ended, later steps clamp to the length again, leaving an empty interval, so events at
    // the end don't repeat.
    to = std::min(to, clip.length);
    Fire(clip, from, to);
    _clipTime = to == clip.length ? clip.length + 1e-6f : to;
  }
}

void Animator::Update() { Advance(app().Time().deltaTime()); }

}  // namespace doz
