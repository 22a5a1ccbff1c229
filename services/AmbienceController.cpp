/*
 * Fades between three looping sources by moving all their volumes together, one step per frame.
 * Start records each source's configured volume as its full level, and SwitchAmbience saves the
 * current volumes before it starts the Fade routine. That routine raises the chosen source and
 * lowers the others, sharing timeElapsed and the saved volumes with SwitchAmbience, so one fade at
 * most may run.
 */
#include "services/AmbienceController.h"

#include "engine/App.h"
#include "engine/input/Input.h"

namespace doz {

AmbienceController* AmbienceController::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<AmbienceController>() : nullptr;
}

void AmbienceController::Awake() { app().SetInstance<AmbienceController>(this); }

void AmbienceController::OnDestroy() { app().ClearInstance<AmbienceController>(this); }

void AmbienceController::SetSources(AudioSource* d, AudioSource* n, AudioSource* c) {
  day = d;
  night = n;
  chase = c;
}

void AmbienceController::Start() {
  // Full volumes are read before night and chase are silenced; the other order would record 0 as
  // their full level.
  if (day) maxDayVolume = day->volume();
  if (night) {
    maxNightVolume = night->volume();
    night->SetVolume(0);
  }
  if (chase) {
    maxChaseVolume = chase->volume();
    chase->SetVolume(0);
  }
}

void AmbienceController::SwitchAmbience(AmbienceType type) {
  // The old fade is stopped first, and the new one starts from the volumes it had reached, so
  // switching midway causes no jump.
  if (_fade) {
    StopRoutine(_fade);
    _fade = 0;
  }
  dayVolume = day ? day->volume() : 0;
  nightVolume = night ? night->volume() : 0;
  chaseVolume = chase ? chase->volume() : 0;
  timeElapsed = 0;
  // The int overload can bring in a value outside the enum; it stops a running fade and leaves the
  // volumes where they are.
  if (type != AmbienceType::DAY && type != AmbienceType::NIGHT && type != AmbienceType::CHASE) return;
  _fade = StartRoutine(Fade(type));
}

Routine AmbienceController::Fade(AmbienceType type) {
  while (timeElapsed < timeToFade) {
    float f = timeElapsed / timeToFade;
    auto set = [&](Ref<AudioSource>& s, float start, float full, bool target) {
      // With timeToFade 2 and 0.5 s elapsed, f is 0.25: a source falling from 1 is at 0.75, one
      // rising from 0 to 0.8 is at 0.2. The reference is resolved each frame, so a source that has
      // gone is skipped.
      if (AudioSource* src = s.Get()) src->SetVolume(Mathf::Lerp(start, target ? full : 0.0f, f));
    };
    set(day, dayVolume, maxDayVolume, type == AmbienceType::DAY);
    set(night, nightVolume, maxNightVolume, type == AmbienceType::NIGHT);
    set(chase, chaseVolume, maxChaseVolume, type == AmbienceType::CHASE);
    timeElapsed += app().Time().deltaTime();
    co_await NextFrame();
  }
  _fade = 0;
}

void AmbienceController::Update() {
  Input& in = Input::Of(app());
  if (in.GetKeyDown(KeyCode::Alpha1)) SwitchAmbience(AmbienceType::DAY);
  if (in.GetKeyDown(KeyCode::Alpha2)) SwitchAmbience(AmbienceType::NIGHT);
  if (in.GetKeyDown(KeyCode::Alpha3)) SwitchAmbience(AmbienceType::CHASE);
}

}  // namespace doz
