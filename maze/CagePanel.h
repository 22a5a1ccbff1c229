#pragma once
// The prisoner's release game, as state the in-match display draws: shown on
// the prisoner's client while he is locked in; the release bar fills over
// releaseTime seconds and each tap of a popping release button adds
// buttonBoostPercent of it; a key of his own opens the cage at once. A full
// bar or the key ends in the match controller's UnlockCage, and the panel
// hides. One per match scene (Instance()).
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "session/MatchTuning.h"

namespace doz {

class CageReleaseButton;

class CagePanel : public Component {
 public:
  static CagePanel* Instance();

  // --- configuration ---
  // The release game's tuning (config/rules "cage"): the release time, each
  // tap's share of it, how long a button shows, the delay before buttons when
  // the prisoner holds a key.
  const CageTuning& Tuning() const { return _tuning; }
  void SetTuning(CageTuning tuning) { _tuning = tuning; }
  std::vector<Ref<CageReleaseButton>> _releaseButtons;

  // --- what the display draws ---
  bool IsShown() const { return _shown; }
  bool IsKeyButtonShown() const { return _keyButtonShown; }
  // The release bar's fill, 0 to 1.
  float ReleaseProgress() const;
  float Timer() const { return _timer; }

  // Opens the panel afresh (the match controller, when the local player is locked in).
  void Show();
  void Hide();
  // The screen's key button.
  void OnKeyButtonClick();
  // A release button was tapped: the same boost as a tap.
  void OnReleaseButton();
  // A release button's show time ran out.
  void OnButtonHide();
  // Shows one release button drawn over all of them (visible or not).
  void ShowRandomButton();

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  CageTuning _tuning;
  Routine ShowButtonLater();
  void Release();

  bool _shown = false;
  bool _keyButtonShown = false;
  float _timer = 0;
  RoutineId _delayRoutine = 0;
};

}  // namespace doz
