/*
 * Turns calls for connecting, quick play and private rooms into room service requests, and the
 * service's notices back into events for the rest of the game. A request sets its in-progress flag
 * and restarts the one shared countdown; the notice that answers it clears the flag, and Update
 * reports a failure if none comes in time. Quick play that finds no room goes on to create one.
 * Awake has to run before the commands, since it makes sure the service exists and subscribes to
 * its notices. Events, the private key and player tags sit in per-client storage, so they remain
 * when the manager is replaced.
 */
#include "session/NetworkManager.h"

#include <algorithm>
#include <map>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/PersistentInstance.h"
#include "player/PlayerPorts.h"
#include "rooms/LogText.h"
#include "session/MyUtility.h"
#include "session/SessionInterfaces.h"
#include "session/WireTypes.h"

namespace doz {

namespace {

// What is kept class-wide: it outlives a manager instance but
// belongs to one client.
struct NetworkManagerShared {
  // True from the moment a private room is asked for, not only once it is entered; quick play,
  // joining a listed room and MakeRoomPublic set it back to false.
  bool isPrivateRoom = false;
  bool allowWatchers = false;
  std::string privateKey;
  Event<> masterConnected;
  Event<> masterFailed;
  Event<const NetPlayer&> playerLeave;
  Event<> createRoom;
  Event<bool> joinRoom;
  Event<> joinRandomFailed;
  Event<> joinFailed;
  Event<> roomListUpdated;
  std::map<PlayerId, Ref<Component>> tags;
};

NetworkManagerShared& Shared() { return App::Current().Services().GetOrEmplace<NetworkManagerShared>(); }
NetworkManagerShared& Shared(App& app) { return app.Services().GetOrEmplace<NetworkManagerShared>(); }

// The characters set their player's tag through their port.
class NetworkRoster : public IPlayerRoster {
 public:
  explicit NetworkRoster(App& app) : _app(app) {}
  void SetPlayerTag(PlayerId player, Component& character) override {
    // The manager is looked up on each call, so the roster holds no pointer to one that may be
    // gone. Without a manager the tag is dropped.
    if (NetworkManager* nm = _app.GetInstance<NetworkManager>()) nm->SetPlayerTag(player, &character);
  }

 private:
  App& _app;
};

}  // namespace

NetworkManager* NetworkManager::Instance() { return App::Current().GetInstance<NetworkManager>(); }
bool NetworkManager::IsPrivateRoom() { return Shared().isPrivateRoom; }
const std::string& NetworkManager::PrivateKey() { return Shared().privateKey; }
void NetworkManager::SetAllowWatchers(bool allow) { Shared().allowWatchers = allow; }
bool NetworkManager::AllowWatchers() { return Shared().allowWatchers; }

// False outside a room, and also when the property is missing, is not a bool or is false: only a
// stored true counts.
bool NetworkManager::RoomTakesWatchers() const {
  if (!InRoom()) return false;
  const rooms::PropertyTable& props = Service().Client().RoomProperties();
  auto it = props.find(WatchersRoomProperty);
  const bool* on = it == props.end() ? nullptr : it->second.As<bool>();
  return on && *on;
}
Event<>& NetworkManager::MasterConnectedEvent() { return Shared().masterConnected; }
Event<>& NetworkManager::MasterFailedEvent() { return Shared().masterFailed; }
Event<const NetPlayer&>& NetworkManager::PlayerLeaveEvent() { return Shared().playerLeave; }
Event<>& NetworkManager::CreateRoomEvent() { return Shared().createRoom; }
Event<bool>& NetworkManager::JoinRoomEvent() { return Shared().joinRoom; }
Event<>& NetworkManager::JoinRandomFailedEvent() { return Shared().joinRandomFailed; }
Event<>& NetworkManager::JoinFailedEvent() { return Shared().joinFailed; }
Event<>& NetworkManager::RoomListUpdatedEvent() { return Shared().roomListUpdated; }

net::RoomService& NetworkManager::Service() const { return net::RoomService::Of(app()); }

void NetworkManager::Awake() {
  // A duplicate stops here. It must not subscribe, or each notice would be handled twice, and it
  // must not replace the roster.
  _isDuplicate = !ClaimPersistentInstance(*this);
  if (_isDuplicate) return;
  _settings = NetworkSettings::Load(app());
  // A time-out set on the object beats the settings: with 20 configured and 15 in the settings it
  // is 20, with 0 configured it is 15.
  _connectionTimeout = _configuredTimeout > 0 ? _configuredTimeout : _settings.connectionTimeout;
  net::RoomService* service = net::RoomService::Find(app());
  // An existing service is kept with the config it was made with; the region, server and rates
  // read here count only when the service is first created.
  if (!service) {
    net::RoomServiceConfig config;
    config.appId = _settings.appId;
    config.fixedRegion = ConnectionRegion();
    config.server = _settings.server;
    config.sendRate = _settings.sendRate;
    config.stateRefreshSeconds = _settings.stateRefreshSeconds;
    service = &app().Services().Emplace<net::RoomService>(app(), config);
  }
  service->SetAutomaticallySyncScene(true);
  RegisterWireTypes(service->Types());
  PlayerPorts::Of(app()).roster = std::make_unique<NetworkRoster>(app());

  auto& s = *service;
  _subscriptions.push_back(s.disconnected.Subscribe([this](rooms::DisconnectCause c) { OnDisconnected(c); }));
  _subscriptions.push_back(s.connectedToMaster.Subscribe([this] { OnConnectedToMaster(); }));
  _subscriptions.push_back(s.joinedLobby.Subscribe([this] { OnJoinedLobby(); }));
  _subscriptions.push_back(s.leftLobby.Subscribe([this] { ClearRoomCache(); }));
  _subscriptions.push_back(s.joinedRoom.Subscribe([this] { OnJoinedRoom(); }));
  _subscriptions.push_back(s.createdRoom.Subscribe([this] { OnCreatedRoom(); }));
  _subscriptions.push_back(s.joinRoomFailed.Subscribe([this](int16_t code, const std::string&) {
    // The request is over: its countdown must not report it a second time.
    _isConnectingToRoom = false;
    _lastFailureKey = FailureKey(code);
    JoinFailedEvent().Raise();
  }));
  // Finding no room does not end quick play: the handler tries to create one, and raises the
  // failure event itself only when that request cannot start.
  _subscriptions.push_back(s.joinRandomFailed.Subscribe([this](int16_t, const std::string&) { OnJoinRandomFailed(); }));
  _subscriptions.push_back(
      s.createRoomFailed.Subscribe([this](int16_t code, const std::string& m) { OnCreateRoomFailed(code, m); }));
  _subscriptions.push_back(
      s.errorInfo.Subscribe([this](const std::string& text) { Report("ErrorInfo", "error", text); }));
  _subscriptions.push_back(s.leftRoom.Subscribe([this] { OnLeftRoom(); }));
  _subscriptions.push_back(s.playerEntered.Subscribe([this](const rooms::PlayerRecord&) { RefreshPlayers(); }));
  _subscriptions.push_back(s.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) { OnPlayerLeft(p); }));
  _subscriptions.push_back(s.playerPropertiesChanged.Subscribe(
      [this](const rooms::PlayerRecord&, const rooms::PropertyTable&) { RefreshPlayers(); }));
  _subscriptions.push_back(
      s.roomListUpdated.Subscribe([this](const std::vector<rooms::RoomListing>& l) { OnRoomListUpdate(l); }));
}

void NetworkManager::OnDestroy() {
  // Dropped first, for a duplicate as well, because the callbacks capture this. The instance slot
  // and the roster belong to the surviving manager, so a duplicate leaves them alone.
  _subscriptions.clear();
  if (_isDuplicate) return;
  app().ClearInstance<NetworkManager>(this);
  PlayerPorts::Of(app()).roster.reset();
}

void NetworkManager::Update() {
  if (_isDuplicate) return;
  float dt = app().Time().deltaTime();
  // Both kinds of request share one timer, and the connection has precedence. With 15 seconds
  // allowed and frames of 0.5 seconds, the thirtieth frame reaches 0 and reports the failure.
  if (_isConnectingToMaster) {
    _timeoutTimer -= dt;
    if (_timeoutTimer <= 0) {
      _isConnectingToMaster = false;
      // The flag and the key are set before the event, so a handler can read LastFailureKey or
      // start a new request without having it overwritten here.
      _lastFailureKey = "failureNoService";
      MasterFailedEvent().Raise();
    }
  } else if (_isConnectingToRoom) {
    _timeoutTimer -= dt;
    if (_timeoutTimer <= 0) {
      _isConnectingToRoom = false;
      _lastFailureKey = "failureTimeout";
      // The timer does not know whether quick play or a room by name was asked for, so the
      // listeners of both events are told.
      JoinFailedEvent().Raise();
      JoinRandomFailedEvent().Raise();
    }
  }
}

// ---------------------------------------------------------------- queries

bool NetworkManager::IsServiceConnected() const { return Service().Client().IsConnectedAndReady(); }
bool NetworkManager::InRoom() const { return Service().Client().InRoom(); }
bool NetworkManager::IsMaster() const {
  const auto& c = Service().Client();
  return c.IsMaster() || c.State() == rooms::ClientState::Disconnected;
}

std::string NetworkManager::Region() const {
  const std::string& r = Service().Client().Region();
  // Keeps what stands before the first slash: "eu/x" gives "eu". Without a slash, find returns
  // npos and the whole string stays.
  return r.substr(0, r.find('/'));
}

std::string NetworkManager::ConnectionRegion() const {
  // The region picked in the menu reaches the connection the client makes at
  // start; a code that is not a short lower-case word is refused.
  std::string picked = SessionInterfaces::Of(app()).Profile().RegionSelected(app());
  if (picked.empty()) return _settings.fixedRegion;
  // At most 8 characters, each from a to z: "eu" passes, while "EU" or "us-1" falls back to the
  // configured region.
  bool valid = picked.size() <= 8;
  for (char c : picked) valid = valid && c >= 'a' && c <= 'z';
  if (valid) return picked;
  app().Log().Error("Stored region '{}' is not a region code; connecting to '{}'", rooms::EscapeForLog(picked),
                    _settings.fixedRegion);
  return _settings.fixedRegion;
}

NetPlayer NetworkManager::ToNetPlayer(const rooms::PlayerRecord& p) const {
  const auto& c = Service().Client();
  return NetPlayer{p.id, p.nickname, p.properties, p.id == c.LocalPlayerId()};
}

NetPlayer NetworkManager::LocalPlayer() const { return ToNetPlayer(Service().Client().LocalPlayer()); }
PlayerId NetworkManager::LocalPlayerId() const { return Service().Client().LocalPlayerId(); }

// Rebuilds the whole list, so pointers from GetPlayerById and indexes from GetPlayerIndex must not
// be kept across a room notice.
void NetworkManager::RefreshPlayers() {
  _players.clear();
  for (const auto& p : Service().Client().Players()) _players.push_back(ToNetPlayer(p));
  _isPlayerListInit = true;
}

const std::vector<NetPlayer>& NetworkManager::Players() {
  if (!_isPlayerListInit) RefreshPlayers();
  return _players;
}

const NetPlayer* NetworkManager::GetPlayerById(PlayerId id) {
  for (const NetPlayer& p : Players())
    if (p.ActorNumber == id) return &p;
  return nullptr;
}

int NetworkManager::GetPlayerIndex(PlayerId id) {
  const auto& list = Players();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].ActorNumber == id) return static_cast<int>(i);
  return -1;
}

Component* NetworkManager::GetPlayerTag(PlayerId id) const {
  auto& tags = Shared(app()).tags;
  auto it = tags.find(id);
  return it == tags.end() ? nullptr : it->second.Get();
}

void NetworkManager::SetPlayerTag(PlayerId id, Component* tag) { Shared(app()).tags[id] = Ref<Component>(tag); }

std::vector<RoomListing> NetworkManager::GetAvailableRoomList() const {
  std::vector<RoomListing> out;
  for (const auto& [name, l] : _cachedRoomList)
    if (l.isOpen && l.isVisible && l.playerCount < l.maxPlayers) out.push_back(l);
  // Emptiest rooms come first, and rooms with equal counts keep their cache order: counts 3, 1, 3
  // come out as 1, 3, 3 with the two 3s not swapped.
  std::stable_sort(out.begin(), out.end(),
                   [](const RoomListing& a, const RoomListing& b) { return a.playerCount < b.playerCount; });
  return out;
}

// ---------------------------------------------------------------- commands

void NetworkManager::ConnectToService() {
  app().Log().Info("Trying to connect to Master.");
  auto& client = Service().Client();
  // A ready client is disconnected first. OnDisconnected then sees _isWaitingForMaster and calls
  // this method again, which takes the connecting branch once the client is no longer ready.
  if (client.IsConnectedAndReady()) {
    app().Log().Info("Already connected. Disconnecting.");
    _isWaitingForMaster = true;
    client.Disconnect();
    return;
  }
  _isConnectingToMaster = Service().Connect();
  _timeoutTimer = _connectionTimeout;
  if (_isConnectingToMaster)
    app().Log().Info("Connecting to Region '" + Service().config().fixedRegion + "'");
  else
    MasterFailedEvent().Raise();
}

// Runs ahead of each join or create request, so the nickname and the chance are set before the
// room is entered. PlayerManager::MasterChooseDovedozoz compares that chance between the players.
void NetworkManager::InitPlayer() {
  const IPlayerProfileAccess& profile = SessionInterfaces::Of(app()).Profile();
  auto& client = Service().Client();
  client.SetLocalProperties({{DovedozozPropertyName, rooms::Value(profile.DovedozozChance(app()))}});
  client.SetNickname(profile.PlayerName(app()));
}

void NetworkManager::JoinRandomRoom() {
  InitPlayer();
  Shared(app()).isPrivateRoom = false;
  // The result says only whether the request started; its outcome comes later as a notice. A
  // request that did not start has no countdown running, so the failure has to be raised here at
  // once.
  _isConnectingToRoom = Service().Client().JoinRandomRoom();
  _timeoutTimer = _connectionTimeout;
  if (!_isConnectingToRoom) {
    _lastFailureKey = NotStartedKey();
    JoinRandomFailedEvent().Raise();
  }
}

bool NetworkManager::CreateRoom() {
  InitPlayer();
  Shared(app()).isPrivateRoom = false;
  rooms::RoomOptions options{.maxPlayers = MaxPlayers,
                             .isVisible = true,
                             .isOpen = true,
                             .cleanupCacheOnLeave = true,
                             .broadcastPropsChangeToAll = true};
  // Three random letters keep rooms of players with the same name apart: 25 letters in two cases
  // give 50 * 50 * 50 = 125000 endings, so a clash is unlikely but not impossible.
  std::string name = SessionInterfaces::Of(app()).Profile().PlayerName(app()) + "'s public game_" +
                     MyUtility::GetRandomString(app(), 3);
  return Service().Client().CreateRoom(name, options);
}

void NetworkManager::CreatePrivateRoom(const std::string& key) {
  InitPlayer();
  Shared(app()).isPrivateRoom = true;
  // The key doubles as the room's name: JoinPrivateRoom finds the room by it. As the room is
  // invisible, GetAvailableRoomList does not offer it.
  Shared(app()).privateKey = key;
  rooms::RoomOptions options{.maxPlayers = MaxPlayers,
                             .isVisible = false,
                             .isOpen = true,
                             .cleanupCacheOnLeave = true,
                             .broadcastPropsChangeToAll = true};
  rooms::PropertyTable properties;
  // Read when the room is created, so a later SetAllowWatchers does not change a room that exists.
  // Without the choice the property is left out, which RoomTakesWatchers reads as no.
  if (Shared(app()).allowWatchers) properties[WatchersRoomProperty] = rooms::Value(true);
  _isConnectingToRoom = Service().Client().CreateRoom(key, options, properties);
  _timeoutTimer = _connectionTimeout;
  if (!_isConnectingToRoom) {
    _lastFailureKey = NotStartedKey();
    JoinFailedEvent().Raise();
  }
}

void NetworkManager::JoinPrivateRoom(const std::string& key) {
  Shared(app()).isPrivateRoom = true;
  Shared(app()).privateKey = key;
  JoinRoom(key);
}

void NetworkManager::JoinRoom(const std::string& name) {
  InitPlayer();
  _isConnectingToRoom = Service().Client().JoinRoom(name);
  _timeoutTimer = _connectionTimeout;
  if (!_isConnectingToRoom) {
    _lastFailureKey = NotStartedKey();
    JoinFailedEvent().Raise();
  }
}

void NetworkManager::JoinListedRoom(const std::string& name) {
  Shared(app()).isPrivateRoom = false;
  JoinRoom(name);
}

// The room keeps its name, which is still the private key; only its visibility and this client's
// flag change.
void NetworkManager::MakeRoomPublic() {
  if (!InRoom()) return;
  Service().Client().SetRoomVisible(true);
  Shared(app()).isPrivateRoom = false;
}

void NetworkManager::MasterStartGame() {
  // In no room the client counts as master and the match loads here.
  if (!Service().CountsAsMaster()) {
    app().Log().Error("MasterStartGame: only the master starts the match");
    return;
  }
  auto& client = Service().Client();
  // A private room that takes watchers stays open to its key: who comes now watches.
  if (!(IsPrivateRoom() && RoomTakesWatchers())) client.SetRoomOpen(false);
  // Hidden whether or not it stays open, so the room lists stop offering a match that has begun.
  // Both room changes are asked for before the level is loaded.
  client.SetRoomVisible(false);
  Service().LoadLevel(MatchSceneName);
}

void NetworkManager::LeaveRoom() { Service().Client().LeaveRoom(); }

void NetworkManager::SendNowForced() { Service().Client().SendOutgoingNow(); }

void NetworkManager::Report(const std::string& eventName, const std::string& key, const std::string& value) {
  if (auto* reporter = SessionInterfaces::Of(app()).analytics.get()) reporter->Report(eventName, {{key, value}});
}

// ---------------------------------------------------------------- notices

void NetworkManager::OnDisconnected(rooms::DisconnectCause cause) {
  app().Log().Info("Disconnected from master.");
  ClearRoomCache();
  if (_isWaitingForMaster) ConnectToService();
  Report("Disconnected", "cause", rooms::CauseName(cause));
}

// Reaching the master is only half of connecting: MasterConnectedEvent waits for the lobby, and
// the connection countdown runs on until then.
void NetworkManager::OnConnectedToMaster() { Service().Client().JoinLobby(); }

void NetworkManager::OnJoinedLobby() {
  ClearRoomCache();
  // Cleared before the event, so a listener may start a room request at once; Update would not
  // count that request down while this flag is true.
  _isConnectingToMaster = false;
  MasterConnectedEvent().Raise();
  _isWaitingForMaster = false;
}

void NetworkManager::OnJoinedRoom() {
  RefreshPlayers();
  _isConnectingToRoom = false;
  JoinRoomEvent().Raise(true);
}

void NetworkManager::OnCreatedRoom() {
  _isConnectingToRoom = false;
  RefreshPlayers();
  CreateRoomEvent().Raise();
}

void NetworkManager::OnJoinRandomFailed() {
  // Quick play goes on with a fresh countdown, so a search followed by a creation may take up to
  // two time-outs before it is reported.
  _isConnectingToRoom = CreateRoom();
  _timeoutTimer = _connectionTimeout;
  if (!_isConnectingToRoom) {
    _lastFailureKey = NotStartedKey();
    JoinRandomFailedEvent().Raise();
  }
}

std::string NetworkManager::FailureKey(int16_t code) {
  switch (code) {
    case rooms::kGameFull: return "failureRoomFull";
    case rooms::kGameClosed: return "failureRoomClosed";
    case rooms::kGameDoesNotExist: return "failureNoSuchRoom";
    case rooms::kServerFull: return "failureServerFull";
    case rooms::kGameIdAlreadyExists: return "failureRoomExists";
    default: return "failureRefused";
  }
}

std::string NetworkManager::NotStartedKey() const {
  return IsServiceConnected() ? "failureRefused" : "failureNoService";
}

void NetworkManager::OnCreateRoomFailed(int16_t code, const std::string& message) {
  app().Log().Error("Failed to create a room. Code: '{}', msg: '{}'", code, message);
  _isConnectingToRoom = false;
  _lastFailureKey = FailureKey(code);
  // A create request comes from quick play or from CreatePrivateRoom, and the notice does not say
  // which, so both events are raised.
  JoinRandomFailedEvent().Raise();
  JoinFailedEvent().Raise();
  Report("CreateRoomFailed", "errorMessage", message);
}

void NetworkManager::OnLeftRoom() {
  RefreshPlayers();
  JoinRoomEvent().Raise(false);
  app().Scenes().LoadScene(0);
}

void NetworkManager::OnPlayerLeft(const rooms::PlayerRecord& player) {
  RefreshPlayers();
  // Handlers still find the leaver's controller in its tag slot (to drop
  // what it carried, its marker); the slot goes after them.
  PlayerLeaveEvent().Raise(ToNetPlayer(player));
  Shared(app()).tags.erase(player.id);
}

void NetworkManager::OnRoomListUpdate(const std::vector<rooms::RoomListing>& list) {
  // The list is applied as a set of changes: rooms it does not mention stay cached. A known name
  // is updated in its place, which keeps the cache order, and removing an unknown one does
  // nothing.
  for (const RoomListing& entry : list) {
    auto it = std::find_if(_cachedRoomList.begin(), _cachedRoomList.end(),
                           [&](const auto& e) { return e.first == entry.name; });
    if (entry.removedFromList) {
      if (it != _cachedRoomList.end()) _cachedRoomList.erase(it);
    } else if (it != _cachedRoomList.end()) {
      it->second = entry;
    } else {
      _cachedRoomList.emplace_back(entry.name, entry);
    }
  }
  RoomListUpdatedEvent().Raise();
}

}  // namespace doz
