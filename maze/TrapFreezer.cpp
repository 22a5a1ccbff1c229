/*
 * Runs the vent as one routine, Cycle, whose id in steamEmitRoutine bars a second one, while
 * isActive decides whether another round begins. Entering the zone clears isActive and schedules
 * ResumeLater, leaving sets it at once, and both ways back go through StartCycle. Disabling resets
 * these fields, so that OnEnable can start afresh.
 */
#include "maze/TrapFreezer.h"

#include "engine/App.h"
#include "maze/FreezeTrigger.h"
#include "services/SoundAction.h"

namespace doz {

void TrapFreezer::Start() {
  if (FreezeTrigger* zone = freezeTrigger.Get()) {
    _subscriptions.push_back(zone->onTriggerEnter.Subscribe([this](Collider&) { Deactivate(); }));
    _subscriptions.push_back(zone->onTriggerExit.Subscribe([this](Collider&) { Activate(); }));
  } else {
    app().Log().Error("Steam vent {} has no freezing zone", gameObject().name());
  }
  // OnEnable does nothing until this is set, so the first cycle starts here, after the zone's
  // events are connected.
  _started = true;
  StartCycle();
}

// A vent switched off and on again (the traps chosen anew) starts over.
void TrapFreezer::OnEnable() {
  if (_started) StartCycle();
}

void TrapFreezer::OnDisable() {
  // Its routines ended with the object: no steam is left hanging.
  steamEmitRoutine = 0;
  isActive = true;
  if (GameObject* fx = steamFX.Get()) fx->SetActive(false);
  if (FreezeTrigger* zone = freezeTrigger.Get()) zone->Hide();
}

void TrapFreezer::OnDestroy() { _subscriptions.clear(); }

bool TrapFreezer::IsSteaming() const {
  FreezeTrigger* zone = freezeTrigger.Get();
  return zone && zone->gameObject().activeSelf();
}

void TrapFreezer::StartCycle() {
  if (steamEmitRoutine || !isActiveAndEnabled()) return;
  steamEmitRoutine = StartRoutine(Cycle());
}

Routine TrapFreezer::Cycle() {
  // Tested only between rounds, so a burst under way still reaches SteamOff.
  while (isActive) {
    co_await Wait(_tuning.freezerCoolDown);
    if (GameObject* fx = steamFX.Get()) fx->SetActive(true);
    if (SoundAction* s = _playLoop.Get()) s->Play();
    co_await Wait(SteamLeadTime);
    if (FreezeTrigger* zone = freezeTrigger.Get()) zone->Show();
    co_await Wait(_tuning.freezerSteamTime);
    SteamOff();
  }
  // Zero lets StartCycle start a new routine.
  steamEmitRoutine = 0;
}

void TrapFreezer::SteamOff() {
  if (GameObject* fx = steamFX.Get()) fx->SetActive(false);
  if (FreezeTrigger* zone = freezeTrigger.Get()) zone->Hide();
  if (SoundAction* s = _stopLoop.Get()) s->Play();
}

void TrapFreezer::Deactivate() {
  isActive = false;
  StartRoutine(ResumeLater());
}

Routine TrapFreezer::ResumeLater() {
  co_await Wait(PauseTime);
  isActive = true;
  StartCycle();
}

void TrapFreezer::Activate() {
  isActive = true;
  StartCycle();
}

}  // namespace doz
