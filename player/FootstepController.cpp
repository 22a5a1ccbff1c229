/*
 * Adds up the horizontal distance its object covers per fixed step and sounds a footstep each time
 * the total reaches the step length. SetTuning builds the clip lists that PlayStep picks from, so
 * steps stay silent until it has supplied some. Disable and FixedUpdate share the last position
 * and the running distance.
 */
#include "player/FootstepController.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace doz {

std::string_view FootstepSurfaceTypeName(FootstepSurfaceType type) {
  switch (type) {
    case FootstepSurfaceType::Asphalt: return "Asphalt";
    case FootstepSurfaceType::Grass: return "Grass";
    case FootstepSurfaceType::Ground: return "Ground";
    case FootstepSurfaceType::Water: return "Water";
    case FootstepSurfaceType::Apartment: return "Apartment";
    case FootstepSurfaceType::Metal: return "Metal";
    case FootstepSurfaceType::Wood: return "Wood";
    case FootstepSurfaceType::Stone: return "Stone";
    case FootstepSurfaceType::Vents: return "Vents";
  }
  return "";
}

void FootstepController::SetTuning(FootstepTuning tuning) {
  _tuning = std::move(tuning);
  // Clearing first makes a second call replace the sounds instead of adding to them.
  _footstepSounds.clear();
  for (const auto& [type, clips] : _tuning.sounds) {
    SurfaceSound s{type, {}};
    for (const std::string& name : clips) s.Clips.push_back(AudioClip::Make(name, 0.3f));
    _footstepSounds.push_back(std::move(s));
  }
}

void FootstepController::Disable(bool disable) {
  _isActive = !disable;
  // Restarting from here keeps ground covered while disabled from counting as a step on enabling.
  _lastPosition = transform().position();
  _currentDistance = 0;
}

void FootstepController::FixedUpdate() {
  if (!_isActive) return;
  Vec3 p = transform().position();
  // Height is dropped, so falling or riding straight up makes no steps.
  p.y = 0;
  // The first tick just records the position; otherwise the distance from the initial zero
  // position would count as walked.
  if (!_isInit) {
    _lastPosition = p;
    _isInit = true;
    return;
  }
  Vec3 last(_lastPosition.x, 0, _lastPosition.z);
  _currentDistance += glm::distance(p, last);
  _lastPosition = p;
  if (_currentDistance >= _tuning.stepLength) {
    // The excess is dropped, not carried over: with a step length of 2, a total of 2.3 restarts at
    // 0, and one tick sounds at most one step.
    _currentDistance = 0;
    PlayStep();
  }
}

void FootstepController::PlayStep() {
  Transform* origin = _dummyRaycastPosition.Get();
  Vec3 from = origin ? origin->position() : transform().position();
  RaycastHit hit;
  if (!Physics::Raycast(from, Vec3(0, -1, 0), &hit, _tuning.rayLength, _surfaceLayerMask,
                        QueryTriggerInteraction::Ignore))
    return;
  FootstepSurface* surface = hit.collider ? hit.collider->GetComponent<FootstepSurface>() : nullptr;
  if (!surface || _footstepSounds.empty()) return;
  AudioClipRef clip;
  const SurfaceSound* entry = nullptr;
  for (const auto& s : _footstepSounds)
    if (s.SurfaceType == surface->SurfaceType()) {
      entry = &s;
      break;
    }
  if (entry && !entry->Clips.empty()) {
    clip = entry->Clips[static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(entry->Clips.size())))];
  } else {
    // A surface without clips is logged, and the first clip of the first list plays in its place
    // if there is one.
    app().Log().Error("Sound for footstep surface {} not found.", FootstepSurfaceTypeName(surface->SurfaceType()));
    if (!_footstepSounds.front().Clips.empty()) clip = _footstepSounds.front().Clips.front();
  }
  AudioSource* source = _footstepAudioSource.Get();
  if (!clip || !source) return;
  source->SetClip(clip);
  source->SetPitch(app().Random().Range(0.9f, 1.1f));
  source->Play();
  ++_stepsPlayed;
}

}  // namespace doz
