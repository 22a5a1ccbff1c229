#include "session/MatchWatchers.h"

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/net/Watchers.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

struct WatchShared {
  PlayerId returning = kNoPlayer;  // the player whose seat the next match scene takes back
  bool localWatches = false;
};

WatchShared& Shared(App& app) { return app.Services().GetOrEmplace<WatchShared>(); }

bool WatcherProperty(const rooms::PlayerRecord& p) {
  auto it = p.properties.find(MatchWatchers::WatcherPropertyName);
  const bool* on = it == p.properties.end() ? nullptr : it->second.As<bool>();
  return on && *on;
}

}  // namespace

MatchWatchers* MatchWatchers::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<MatchWatchers>() : nullptr;
}

bool MatchWatchers::IsLocalWatcher(App& app) { return Shared(app).localWatches; }

void MatchWatchers::ExpectReturn(App& app, PlayerId player) { Shared(app).returning = player; }

void MatchWatchers::Awake() {
  app().SetInstance<MatchWatchers>(this);
  auto& service = net::RoomService::Of(app());
  net::Watchers& watchers = net::Watchers::Of(app());
  watchers.Clear();
  WatchShared& shared = Shared(app());
  auto& client = service.Client();
  // Joined while the match scene was the room's: this client only watches,
  // unless it comes back to its own seat.
  bool returning = shared.returning != kNoPlayer && shared.returning == client.LocalPlayerId();
  shared.returning = kNoPlayer;
  _localWatches = client.InRoom() && client.RoomScene() == NetworkManager::MatchSceneName && !returning;
  shared.localWatches = _localWatches;
  if (_localWatches) {
    watchers.Mark(client.LocalPlayerId());
    client.SetLocalProperties({{WatcherPropertyName, rooms::Value(true)}});
    app().Log().Info("Watching the match of room {} as player {}", client.RoomName(), client.LocalPlayerId());
  }
  MarkFromProperties();
  // From now on the match runs: whoever enters watches.
  _subscriptions.push_back(service.playerEntered.Subscribe([this](const rooms::PlayerRecord& p) {
    net::Watchers::Of(app()).Mark(p.id);
    app().Log().Info("Player {} ({}) watches the match", p.id, p.nickname);
  }));
  _subscriptions.push_back(
      service.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) { net::Watchers::Of(app()).Unmark(p.id); }));
  _subscriptions.push_back(service.leftRoom.Subscribe([this] {
    net::Watchers::Of(app()).Clear();
    Shared(app()).localWatches = _localWatches = false;
  }));
  // A watcher's client learns the earlier watchers from their properties.
  _subscriptions.push_back(service.playerPropertiesChanged.Subscribe(
      [this](const rooms::PlayerRecord&, const rooms::PropertyTable&) { MarkFromProperties(); }));
}

void MatchWatchers::MarkFromProperties() {
  // Only the newcomer takes the others' word: a client in the match from its
  // start saw who came after it, and a player's own property cannot take a
  // watcher's mark away or give one to a player of the match.
  if (!_localWatches) return;
  auto& client = net::RoomService::Of(app()).Client();
  for (const rooms::PlayerRecord& p : client.Players())
    if (WatcherProperty(p)) net::Watchers::Of(app()).Mark(p.id);
}

void MatchWatchers::Update() {
  if (_localWatches) TakeDovedozozFromRoom();
}

void MatchWatchers::TakeDovedozozFromRoom() {
  if (PlayerManager::DovedozozPlayerId() > 0) return;
  PlayerManager* roster = app().GetInstance<PlayerManager>();
  if (!roster || roster->dovedozozTemplate.empty()) return;
  for (net::ReplicatedView* v : net::RoomService::Of(app()).Views())
    if (v->Instantiation().templateName == roster->dovedozozTemplate && v->OwnerId() > 0) {
      roster->RpcSetDovedozoz(v->OwnerId());
      return;
    }
}

void MatchWatchers::OnDestroy() {
  _subscriptions.clear();
  net::Watchers::Of(app()).Clear();
  Shared(app()).localWatches = false;
  app().ClearInstance<MatchWatchers>(this);
}

}  // namespace doz
