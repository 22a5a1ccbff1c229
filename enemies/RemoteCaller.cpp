/*
 * Decides whether the call being handled came from the client that controls the view, by comparing
 * the room service's current sender with the master or the owner.
 */
#include "enemies/RemoteCaller.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"

namespace doz {

bool IsFromController(const net::ReplicatedView& view) {
  net::RoomService* s = net::RoomService::Find(view.app());
  if (!s || !s->InRoom()) return true;
  PlayerId sender = s->CurrentSender();
  // Tested before the owner, so a room object answers to whoever is master now, whatever its
  // OwnerId says.
  if (view.IsRoomObject()) return sender == s->Client().MasterId();
  return sender == view.OwnerId();
}

bool AcceptFromController(const net::ReplicatedView& view, std::string_view method) {
  if (IsFromController(view)) return true;
  net::RoomService* s = net::RoomService::Find(view.app());
  view.app().Log().Error("{} on {} from player {} refused: only {} sends it", method, view.gameObject().name(),
                         s ? s->CurrentSender() : kNoPlayer,
                         view.IsRoomObject() ? std::string("the master") : fmt::format("its owner {}", view.OwnerId()));
  return false;
}

}  // namespace doz
