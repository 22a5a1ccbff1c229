#pragma once
// A steam vent (armed: its object is active). From the moment it starts, on every client: wait freezerCoolDown,
// start the steam and its sound, after half a second raise the freezing zone
// for freezerSteamTime, then steam off, zone down, and again. A player frozen by the
// zone pauses the vent on his own client for 5 seconds (the burst in progress
// completes); walking out of the zone wakes it at once.
//
// One cycle at a time: a start while a cycle still runs (a wake-up during the
// burst, then the end of the pause) lets the running cycle go on instead of
// starting a second one beside it, so a vent never steams on two schedules.
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "services/SoundAction.h"
#include "session/MatchTuning.h"

namespace doz {

class FreezeTrigger;

class TrapFreezer : public Component {
 public:
  static constexpr float SteamLeadTime = 0.5f;
  static constexpr float PauseTime = 5.0f;

  Ref<GameObject> steamFX;
  Ref<SoundAction> _playLoop;
  Ref<SoundAction> _stopLoop;
  // The traps' tuning (config/rules "traps"): the vent's pause and steam times.
  const TrapTuning& Tuning() const { return _tuning; }
  void SetTuning(TrapTuning tuning) { _tuning = tuning; }
  Ref<FreezeTrigger> freezeTrigger;
  bool isActive = true;

  bool IsCycleRunning() const { return steamEmitRoutine != 0; }
  bool IsSteaming() const;

  // The zone froze the local player: the cycle ends at its next check and a new one starts 5 s later.
  void Deactivate();
  // The local player walked out of the zone: the vent runs again.
  void Activate();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  TrapTuning _tuning;
  void StartCycle();
  Routine Cycle();
  Routine ResumeLater();
  void SteamOff();

  RoutineId steamEmitRoutine = 0;
  bool _started = false;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
