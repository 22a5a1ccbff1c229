/*
 * Switches its own object off while it is being enabled if the configured side is not the local
 * player's; nothing here switches it back on, so a later change of role needs another activation
 * from outside.
 */
#include "dovedozoz/DovedozozSwitch.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/PlayerPorts.h"

namespace doz {

bool IsLocalDovedozoz(App& app) {
  IPlayerMatchRules* match = PlayerPorts::Match(app);
  return match && match->IsDovedozoz();
}

void DovedozozSwitch::OnEnable() {
  if (_enable != IsLocalDovedozoz(app())) gameObject().SetActive(false);
}

}  // namespace doz
