/*
 * Switches its own object off on enabling when the local role differs from _enable.
 */
#include "dovedozoz/DovedozozSwitch.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/PlayerPorts.h"
#include "session/PlayerManager.h"

namespace doz {

bool IsLocalDovedozoz(App& app) {
  // A roster's no is final; the match rules are asked just when there is no roster.
  if (PlayerManager* roster = app.GetInstance<PlayerManager>()) return roster->IsDovedozoz();
  IPlayerMatchRules* match = PlayerPorts::Match(app);
  return match && match->IsDovedozoz();
}

void DovedozozSwitch::OnEnable() {
  if (_enable != IsLocalDovedozoz(app())) gameObject().SetActive(false);
}

}  // namespace doz
