/*
 * Decides who controls a networked object, runs its remote calls and packs its state. Outgoing
 * calls go through Send or CommandValues to the room service; with no room, CommandValues hands
 * them straight to Receive. Receive looks up the handler, checks the sender when in a room, then
 * runs it. State passes through the registered streams in order. Owner 0 stands for the current
 * master throughout, so control of such objects moves with the master without touching the view.
 */
#include "engine/net/ReplicatedView.h"

#include "engine/App.h"
#include "engine/net/RoomService.h"
#include "engine/net/Watchers.h"
#include "rooms/LogText.h"
#include "rooms/ServerCore.h"

namespace doz::net {

RoomService* ReplicatedView::Service() const { return RoomService::Find(app()); }

// Handlers need the type table even with no room, so this takes the reference from Of, where
// Service() may give null.
const rooms::CustomTypes& ReplicatedView::Types() const { return RoomService::Of(app()).Types(); }

bool ReplicatedView::IsMine() const {
  RoomService* s = Service();
  // Cut off from its room, a client is not alone: the room's objects are the master's still.
  if (!s || (!s->InRoom() && !s->Reconnecting())) return true;
  if (_ownerId == 0) return s->Client().IsMaster();
  return _ownerId == s->LocalPlayerId();
}

void ReplicatedView::SetSceneViewId(ViewId id) {
  // Both ends are refused: 0 as well as kViewIdsPerPlayer itself.
  if (id <= 0 || id >= rooms::kViewIdsPerPlayer) {
    app().Log().Error("Scene view id {} of {} is outside 1..{}", id, gameObject().name(), rooms::kViewIdsPerPlayer - 1);
    return;
  }
  RoomService& s = RoomService::Of(app());
  // Must come before _viewId changes, while the view still carries the id it was registered under.
  if (_registered) s.UnregisterView(*this);
  _viewId = id;
  _ownerId = 0;
  _isSceneView = true;
  s.RegisterView(*this);
}

// Points into the handler map: registering other calls leaves it valid, registering the same name
// again replaces the rule it shows.
const SenderRule* ReplicatedView::RuleOf(std::string_view method) const {
  auto it = _handlers.find(method);
  return it == _handlers.end() ? nullptr : &it->second.rule;
}

std::vector<std::string> ReplicatedView::Methods() const {
  std::vector<std::string> out;
  out.reserve(_handlers.size());
  for (const auto& [name, registered] : _handlers) out.push_back(name);
  return out;
}

PlayerId ReplicatedView::ControllerId() const {
  RoomService* s = Service();
  if (!s || !s->InRoom()) return kNoPlayer;
  return _ownerId == 0 ? s->Client().MasterId() : _ownerId;
}

bool ReplicatedView::Receive(const std::string& method, PlayerId sender, const std::vector<rooms::Value>& args) {
  RoomService* s = Service();
  auto it = _handlers.find(method);
  if (it == _handlers.end()) {
    if (s)
      s->SenderLog(sender, LogLevel::Error, [&] {
        return fmt::format("RPC \"{}\" has no handler on view {} ({})", rooms::EscapeForLog(method), _viewId,
                           gameObject().name());
      });
    else
      app().Log().Error("RPC \"{}\" has no handler on view {} ({})", method, _viewId, gameObject().name());
    return false;
  }
  // Alone, this client is every sender; in a room the call's rule decides first.
  const bool inRoom = s && s->InRoom();
  // This client's own calls skip the watcher check but still have to pass the rule.
  if (inRoom) {
    // A watcher changes nothing, whatever the call's own rule would let him send.
    if (sender != s->LocalPlayerId() && IsWatcher(app(), sender)) {
      s->SenderLog(sender, LogLevel::Warning, [&] {
        return fmt::format("RPC \"{}\" on view {} ({}) from player {} refused: a watcher changes nothing",
                           rooms::EscapeForLog(method), _viewId, gameObject().name(), sender);
      });
      return false;
    }
    PlayerId master = s->Client().MasterId();
    // With master 1, a view owned by 3 has controller 3, and a view with owner 0 has controller 1.
    PlayerId controller = _ownerId == 0 ? master : _ownerId;
    if (!it->second.rule.Allows(sender, controller, master, args)) {
      s->SenderLog(sender, LogLevel::Warning, [&] {
        return fmt::format("RPC \"{}\" on view {} ({}) from player {} refused: only {} sends it", method, _viewId,
                           gameObject().name(), sender, it->second.rule.Describe());
      });
      return false;
    }
  }
  // Saved and put back because a handler may issue a command that runs another Receive inside this
  // one; the outer handler then still sees its own sender.
  PlayerId previous = s ? s->_currentSender : kNoPlayer;
  if (s) s->_currentSender = sender;
  // Lines the handler writes count against a remote sender's allowance.
  RoomService::SenderScope scope(s, inRoom ? sender : kNoPlayer);
  // Copy: a handler may register handlers (or destroy the object).
  Handler handler = it->second.handler;
  Result<void> done = handler(args, Types());
  if (s) s->_currentSender = previous;
  if (!done)
    app().Log().Error("RPC \"{}\" on view {} from player {} refused: {}", method, _viewId, sender, done.Error());
  return done.Ok();
}

bool ReplicatedView::Send(const std::string& method, RpcTarget target, PlayerId player,
                          std::vector<rooms::Value> args) {
  RoomService* s = Service();
  if (!s || !s->InRoom()) return false;
  return s->Call(*this, method, target, player, args);
}

bool ReplicatedView::CommandValues(const std::string& method, RpcTarget target, PlayerId player,
                                   std::vector<rooms::Value> args) {
  RoomService* s = Service();
  // What a client does while it tries to get back to its room is nobody's: dropped.
  if (s && s->Reconnecting()) {
    app().Log().Debug("\"{}\" on view {} dropped: reconnecting to the room", method, _viewId);
    return false;
  }
  if (!s || !s->InRoom()) {
    // Alone, this client is every target and the master.
    Receive(method, s ? s->LocalPlayerId() : kNoPlayer, args);
    // True means the command was taken here; a refusal by the handler is logged in Receive and not
    // passed on.
    return true;
  }
  return s->Call(*this, method, target, player, args);
}

void ReplicatedView::AddStream(StreamWriter write, StreamReader read) {
  _streams.push_back({std::move(write), std::move(read)});
}

// Nothing marks where one stream ends, so each reader must consume exactly what its writer wrote,
// and both sides must add their streams in the same order.
void ReplicatedView::WriteState(rooms::Bytes& out) const {
  rooms::ByteWriter w(out);
  for (const Stream& s : _streams) s.write(w);
}

// Only a view with owner 0 needs the room, to learn who the master is; an owned one just compares
// ids.
bool ReplicatedView::IsControlledBy(PlayerId player) const {
  RoomService* s = Service();
  if (_ownerId == 0) return s && s->InRoom() && player == s->Client().MasterId();
  return player == _ownerId;
}

bool ReplicatedView::ReadState(std::span<const uint8_t> in, PlayerId sender) {
  rooms::Limits limits;
  rooms::ByteReader r(in, limits);
  // Stops at the first failure, since the position of the later streams is then unknown. What
  // earlier streams have read by then stays applied.
  for (const Stream& s : _streams)
    if (!s.read(r) || !r.Ok()) {
      app().Log().Error("State of view {} from player {} does not read: {}", _viewId, sender,
                        r.Ok() ? "refused by its reader" : r.Error());
      return false;
    }
  return true;
}

void ReplicatedView::OnDestroy() {
  // The service holds this view by registration, so it has to let go before the object is gone.
  if (RoomService* s = Service(); s && _registered) s->UnregisterView(*this);
}

}  // namespace doz::net
