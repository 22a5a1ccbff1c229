/*
 * Keeps the list of sockets, which add themselves in their Start, and passes a blink request on to
 * those that need the named item.
 */
#include "match/LiftSocketsHolder.h"

#include "engine/App.h"
#include "match/LiftSocket.h"

namespace doz {

LiftSocketsHolder* LiftSocketsHolder::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<LiftSocketsHolder>() : nullptr;
}

void LiftSocketsHolder::Awake() { app().SetInstance<LiftSocketsHolder>(this); }
void LiftSocketsHolder::OnDestroy() { app().ClearInstance<LiftSocketsHolder>(this); }

void LiftSocketsHolder::AddSocket(LiftSocket& socket) {
  // A socket that adds itself again is kept once.
  for (auto& s : _sockets)
    if (s.Get() == &socket) return;
  _sockets.emplace_back(&socket);
}

void LiftSocketsHolder::BlinkSocket(const std::string& itemName, bool blink) {
  // Each socket with a matching name blinks, not just the first; references that no longer resolve
  // are skipped.
  for (auto& ref : _sockets)
    if (LiftSocket* s = ref.Get(); s && s->requiredItemData.name == itemName) s->Blink(blink);
}

}  // namespace doz
