/*
 * Ties the room client to the engine's frame loop and keeps the table of replicated views that
 * both directions work on. The dispatch hook lets the client handle incoming messages, which come
 * back as listener callbacks; these look up a view by id, check the message and then change the
 * scene. The flush hook gathers the states of the views this client controls at a limited rate and
 * pushes out what is queued. Local requests such as creating, destroying or calling are checked
 * first, handed to the client when a room is involved, and then applied here directly. Log lines
 * caused by other players pass through a per-sender allowance on the way.
 */
#include "engine/net/RoomService.h"

#include <cmath>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/ViewStateBatch.h"
#include "engine/net/Watchers.h"
#include "rooms/Batch.h"
#include "rooms/EnetTransport.h"
#include "rooms/LogText.h"
#include "rooms/RemoteTransport.h"

namespace doz::net {

namespace {

// Counts what passes through a transport, both ways, and passes it on.
class CountingTransport : public rooms::ClientTransport, private rooms::TransportEvents {
 public:
  CountingTransport(std::unique_ptr<rooms::ClientTransport> inner, std::shared_ptr<TrafficStats> stats)
      : _inner(std::move(inner)), _stats(std::move(stats)) {}
  bool Connect() override { return _inner->Connect(); }
  void Send(const rooms::Bytes& bytes, rooms::Channel channel) override {
    ++_stats->messagesOut;
    _stats->bytesOut += bytes.size();
    _inner->Send(bytes, channel);
  }
  // The inner transport reports to this wrapper, which counts and forwards to the caller's events.
  // _events is set only for the length of this call, and the handlers below use it unchecked, so
  // the inner transport may deliver events only from within its Poll.
  void Poll(rooms::TransportEvents& events) override {
    _events = &events;
    _inner->Poll(*this);
    _events = nullptr;
  }
  void Flush() override { _inner->Flush(); }
  void Disconnect() override { _inner->Disconnect(); }

 private:
  void OnTransportConnected() override { _events->OnTransportConnected(); }
  void OnTransportMessage(std::span<const uint8_t> bytes, rooms::Channel channel) override {
    ++_stats->messagesIn;
    _stats->bytesIn += bytes.size();
    _events->OnTransportMessage(bytes, channel);
  }
  void OnTransportDisconnected(rooms::DisconnectCause cause) override { _events->OnTransportDisconnected(cause); }

  std::unique_ptr<rooms::ClientTransport> _inner;
  std::shared_ptr<TrafficStats> _stats;
  rooms::TransportEvents* _events = nullptr;
};
// A state piece's payload: with its message's header it stays within one
// unreliable datagram, so a lost fragment never takes a whole piece.
constexpr size_t kStatePieceBytes = rooms::kStateBatchBytes - 64;

std::array<float, 3> ToArray(Vec3 v) { return {v.x, v.y, v.z}; }
// The real part goes first. OnInstantiate rebuilds the rotation from the array in the same order,
// so the two must change together.
std::array<float, 4> ToArray(Quat q) { return {q.w, q.x, q.y, q.z}; }
}  // namespace

RoomService::RoomService(App& app, RoomServiceConfig config)
    : _app(app),
      _config(std::move(config)),
      _client(rooms::ClientConfig{_config.appId, _config.fixedRegion, _config.limits,
                                  [&app](rooms::LogLevel level, std::string_view text) {
                                    // The cast carries the number over unchanged, so both LogLevel
                                    // enums must list their levels with the same values.
                                    app.Log().Write(static_cast<LogLevel>(level), text);
                                  },
                                  // A redirect to another node is counted like the first connection.
                                  [this](const std::string& host, uint16_t port) {
                                    // _traffic is declared after _client and does not exist yet
                                    // while the client is being built, so it is read here, when a
                                    // redirect asks for a transport. The wrapper takes its own
                                    // share of the counters, which keeps them alive while the
                                    // client is torn down after _traffic is gone.
                                    return std::make_unique<CountingTransport>(
                                        rooms::MakeRemoteTransport(host, port, _config.timeoutMs, _config.limits),
                                        _traffic);
                                  }},
              *this) {
  // The three subscriptions are the last members and so are destroyed first, before the client and
  // the view table that these callbacks use.
  _dispatchHook = _app.Hooks().dispatch.Subscribe([this] { Dispatch(); });
  _flushHook = _app.Hooks().flush.Subscribe([this] { Flush(); });
  _sceneHook = _app.Scenes().sceneLoaded.Subscribe([this](Scene&) { _sceneViewSeq = 0; });
}

RoomService::~RoomService() = default;

RoomService& RoomService::Of(App& app) { return app.Services().GetOrEmplace<RoomService>(app); }
RoomService* RoomService::Find(App& app) { return app.Services().Find<RoomService>(); }

// Picks the first configured source in the order loopback, shared loopback, server address,
// embedded network. A malformed address gives null, which makes Connect and Rejoin return false
// without touching the client. Every transport made here adds to the same _traffic, so the figures
// run on across connections.
std::unique_ptr<rooms::ClientTransport> RoomService::OpenTransport() {
  std::unique_ptr<rooms::ClientTransport> transport;
  if (_config.loopback) {
    transport = _config.loopback->CreateTransport();
  } else if (_config.sharedLoopback) {
    _embedded = _config.sharedLoopback;
    transport = _embedded->CreateTransport();
  } else if (!_config.server.empty()) {
    std::string host;
    uint16_t port = 0;
    if (!rooms::ParseHostPort(_config.server, host, port)) {
      _app.Log().Error("Room server address '{}' is not HOST:PORT", _config.server);
      return nullptr;
    }
    transport = rooms::MakeRemoteTransport(host, port, _config.timeoutMs, _config.limits);
  } else {
    transport = Embedded().CreateTransport();
  }
  if (!transport) return nullptr;
  return std::make_unique<CountingTransport>(std::move(transport), _traffic);
}

bool RoomService::Connect() {
  auto transport = OpenTransport();
  return transport && _client.Connect(std::move(transport),
                                      _config.loopback || _config.sharedLoopback ? std::string() : _config.server);
}

bool RoomService::Rejoin(const rooms::RejoinTicket& ticket) {
  // The ticket has no say in where the transport leads: it is the configured service, as for
  // Connect.
  auto transport = OpenTransport();
  return transport && _client.Rejoin(std::move(transport), ticket);
}

bool RoomService::IsReconnecting(PlayerId player) const {
  const rooms::PlayerRecord* p = _client.FindPlayer(player);
  return p && p->reconnecting;
}

void RoomService::OnPlayerReturned(const rooms::PlayerRecord& p) {
  // The returner has seen none of the states since its drop.
  ResendStates();
  playerReturned.Raise(p);
}

void RoomService::OnRejoined() {
  // Every view's state goes again: the node dropped what the others sent meanwhile.
  ResendStates();
  rejoined.Raise();
}

rooms::LoopbackNetwork& RoomService::Embedded() {
  if (!_embedded)
    // In-process links never drop on their own: a client of it that goes is gone, no seat is held.
    _embedded = std::make_shared<rooms::LoopbackNetwork>(
        rooms::ServerConfig{.region = _config.fixedRegion, .rejoinSeconds = 0});
  return *_embedded;
}

RoomServiceConfig RoomService::SameServiceConfig() {
  RoomServiceConfig config = _config;
  // The same condition under which OpenTransport falls through to its embedded branch. The network
  // is made now and shared, so a second client given this config takes the shared branch and meets
  // this one, whichever of the two connects first.
  if (!config.loopback && !config.sharedLoopback && config.server.empty()) {
    Embedded();
    config.sharedLoopback = _embedded;
  }
  return config;
}

void RoomService::Dispatch() {
  // A callable rather than a plain value, because a handler run by Service can itself start a
  // scene load, and the answer has to be current whenever the client asks.
  _client.Service([this] { return !_app.Scenes().IsLoading(); });
  WriteHeldSummaries();
}

// ---------------------------------------------------------------- the senders' log allowance

RoomService::SenderScope::SenderScope(RoomService* service, PlayerId sender) {
  // Leaving _service null turns the whole scope into a no-op, the destructor included.
  if (!service || sender == kNoPlayer || sender == service->LocalPlayerId()) return;
  _service = service;
  Logger& log = service->_app.Log();
  // The gate found here is put back by the destructor, so scopes can nest as long as they end in
  // reverse order.
  _previous = log.gate();
  // Levels below Info pass without being charged; the test comes first so that they never reach
  // Admit and use up a line.
  log.SetGate([service, sender](LogLevel level) { return level < LogLevel::Info || service->Admit(sender); });
}

RoomService::SenderScope::~SenderScope() {
  if (_service) _service->_app.Log().SetGate(std::move(_previous));
}

// Counts in fixed windows that open with a line, not in a sliding one. With 10 lines per 10 s, a
// sender causing 13 lines gets 10 written and 3 held; once the window has passed, the 3 are
// summarised and the next line is the first of a new window. A new gate's windowStart lies so far
// back that its first line opens a window at once, with nothing to summarise.
bool RoomService::Admit(PlayerId sender) {
  if (sender == kNoPlayer || sender == LocalPlayerId()) return true;
  LogGate& g = _logGates[sender];
  double now = _app.Time().unscaledTimeAsDouble();
  if (now - g.windowStart >= _config.logWindowSeconds) {
    WriteSummary(sender, g);
    g.windowStart = now;
    g.lines = 0;
    g.held = 0;
  }
  if (g.lines < _config.logLinesPerWindow) {
    ++g.lines;
    return true;
  }
  ++g.held;
  // Kept apart from the gates, so the total survives both the window's reset and the erasing of a
  // gate.
  ++_heldTotal;
  return false;
}

// Clearing the count keeps Admit and WriteHeldSummaries from reporting the same lines twice, and
// lets the latter drop the gate afterwards.
void RoomService::WriteSummary(PlayerId sender, LogGate& g) {
  if (g.held == 0) return;
  WriteUngated(LogLevel::Warning, fmt::format("Player {}: {} more line(s) held back in the last {} s", sender, g.held,
                                              _config.logWindowSeconds));
  g.held = 0;
}

void RoomService::WriteUngated(LogLevel level, std::string_view text) {
  Logger& log = _app.Log();
  // The gate is lifted for this one line. SenderLog has already charged it, so under a SenderScope
  // it would otherwise be charged a second time, and a summary would count against the very
  // allowance it reports on.
  Logger::Gate gate = log.gate();
  log.SetGate({});
  log.Write(level, text);
  log.SetGate(std::move(gate));
}

// Runs on each dispatch, because Admit writes a summary only when the sender causes another line;
// one that falls silent would otherwise never have its held lines reported. Erasing a gate whose
// window is over loses nothing, since a fresh gate would open a new window too.
void RoomService::WriteHeldSummaries() {
  if (_logGates.empty()) return;
  double now = _app.Time().unscaledTimeAsDouble();
  for (auto it = _logGates.begin(); it != _logGates.end();) {
    LogGate& g = it->second;
    bool over = now - g.windowStart >= _config.logWindowSeconds;
    if (over) WriteSummary(it->first, g);
    // A quiet sender's gate goes: the table stays as small as the room.
    if (over && g.held == 0)
      it = _logGates.erase(it);
    else
      ++it;
  }
}

void RoomService::Flush() {
  if (_client.InRoom() && _config.sendRate > 0) {
    // Unscaled time keeps the send rate independent of the game's time scale. A rate of zero or
    // less sends no states at all.
    _sendTimer -= _app.Time().unscaledDeltaTime();
    if (_sendTimer <= 0) {
      // Adding the interval keeps the overshoot, so the average rate holds: at 10 per second, a
      // timer at 0.02 after a 0.03 s frame is -0.01 and becomes 0.09. After a 0.25 s frame it
      // would still be -0.13, so the next line restarts it at 0.1: one send goes out and the
      // missed ones are dropped instead of following in a burst.
      _sendTimer += 1.0f / _config.sendRate;
      if (_sendTimer <= 0) _sendTimer = 1.0f / _config.sendRate;
      SendStates();
    }
  }
  // Runs on every flush, in a room or not, since other messages do not wait for the state timer.
  _client.SendOutgoingNow();
}

// Packs the states of several views into as few pieces as fit. Only live views with streams that
// this client controls take part, and of those only the ones never sent, changed since the last
// send, or due for a refresh.
void RoomService::SendStates() {
  const double now = _app.Time().unscaledTimeAsDouble();
  _statePiece.clear();
  ViewId pieceView = kNoView;
  auto sendPiece = [&] {
    if (_statePiece.empty()) return;
    _client.SendState(pieceView, _statePiece);
    _statePiece.clear();
  };
  for (auto& [id, ref] : _views) {
    ReplicatedView* v = ref.Get();
    if (!v || !v->HasStreams() || !v->IsMine()) continue;
    _stateScratch.clear();
    v->WriteState(_stateScratch);
    // A still object costs nothing between refreshes.
    bool due = !v->_stateSent || _stateScratch != v->_sentState ||
               (_config.stateRefreshSeconds > 0 && now - v->_sentStateAt >= _config.stateRefreshSeconds);
    if (!due) continue;
    // A piece stays within one datagram; a state too big for one goes alone.
    if (!_statePiece.empty() && _statePiece.size() + ViewStateEntryBytes(_stateScratch.size()) > kStatePieceBytes)
      sendPiece();
    // A piece is addressed to the view of its first entry. OnState on the receiving side drops the
    // whole message when the two differ, so this must be set exactly when a piece begins.
    if (_statePiece.empty()) pieceView = id;
    AppendViewState(_statePiece, id, _stateScratch);
    // Remembers what was handed over, not what arrived. A lost state of a still object is
    // therefore made good only by the refresh or by ResendStates.
    v->_sentState.assign(_stateScratch.begin(), _stateScratch.end());
    v->_sentStateAt = now;
    v->_stateSent = true;
  }
  // The loop sends a piece only when the next state does not fit, so the last one is still waiting
  // here.
  sendPiece();
}

// Sends nothing itself: it makes each view count as never sent, and the next SendStates picks up
// those this client controls. The others are marked too, which matters if control of them passes
// to this client later.
void RoomService::ResendStates() {
  for (auto& [id, ref] : _views)
    if (ReplicatedView* v = ref.Get()) v->_stateSent = false;
}

void RoomService::OnPlayerEntered(const rooms::PlayerRecord& p) {
  // The newcomer has seen none of the states: every view goes on the next tick.
  ResendStates();
  playerEntered.Raise(p);
}

// The view's id must be set before this call, as it is the key. An entry whose object is gone is
// taken over, and registering the same view again is harmless; only another live view under that
// id causes a refusal.
bool RoomService::RegisterView(ReplicatedView& view) {
  auto [it, inserted] = _views.try_emplace(view._viewId, Ref<ReplicatedView>(&view));
  if (!inserted && it->second.Get() && it->second.Get() != &view) {
    _app.Log().Error("View id {} of {} is already used by {}", view._viewId, view.gameObject().name(),
                     it->second->gameObject().name());
    return false;
  }
  it->second = Ref<ReplicatedView>(&view);
  view._registered = true;
  return true;
}

void RoomService::UnregisterView(ReplicatedView& view) {
  auto it = _views.find(view._viewId);
  // The entry goes only if it is this view's or its object is dead. A view refused as a duplicate
  // carries the same id as the rightful holder, and removing by id alone would unregister that
  // one.
  if (it != _views.end() && (it->second.Get() == &view || !it->second)) _views.erase(it);
  view._registered = false;
}

// Builds a separate list, so a caller may destroy objects or register views while going through it
// without disturbing the table. The pointers are valid only while their objects live.
std::vector<ReplicatedView*> RoomService::Views() const {
  std::vector<ReplicatedView*> out;
  out.reserve(_views.size());
  for (const auto& [id, ref] : _views)
    if (ReplicatedView* v = ref.Get()) out.push_back(v);
  return out;
}

ReplicatedView* RoomService::FindView(ViewId id) const {
  auto it = _views.find(id);
  // Null means either an unknown id or an entry whose object is already gone; callers treat both
  // alike.
  return it == _views.end() ? nullptr : it->second.Get();
}

// Counts up before returning, so the first id after a scene load is 1 and 0 is never given out.
ViewId RoomService::NextSceneViewId() { return ++_sceneViewSeq; }

// Shared by local and remote creation, which do their checks beforehand. Id, owner and info are
// set after the template is built but before registration and the handlers, so code that needs
// them belongs in OnNetworkInstantiate and not in anything that runs during the build.
ReplicatedView* RoomService::Spawn(const std::string& templateName, Vec3 position, Quat rotation, ViewId id,
                                   PlayerId owner, PlayerId sender, std::vector<rooms::Value> data) {
  GameObject* go = _app.Instantiate(templateName, position, rotation);
  if (!go) return nullptr;
  ReplicatedView* view = go->GetComponent<ReplicatedView>();
  if (!view) view = &go->AddComponent<ReplicatedView>();
  view->_viewId = id;
  view->_ownerId = owner;
  view->_info = InstantiateInfo{sender, templateName, std::move(data)};
  if (!RegisterView(*view)) {
    // The id belongs to another live view, so the object just built is thrown away again.
    _app.Destroy(*go);
    return nullptr;
  }
  // A copy, so the argument stays valid even if a handler destroys the view it came from.
  InstantiateInfo info = view->_info;
  for (auto* handler : go->GetComponentsInChildren<NetworkInstantiateHandler>(true))
    handler->OnNetworkInstantiate(info);
  return view;
}

// Runs the checks that need no id first, then allocates the id, informs the room, and builds the
// object here last. A refusal at an earlier step leaves no object behind.
GameObject* RoomService::Instantiate(const std::string& templateName, Vec3 position, Quat rotation,
                                     std::vector<rooms::Value> data, bool roomObject) {
  if (!_app.Templates().Has(templateName)) {
    _app.Log().Error("Network instantiate: no template named \"{}\"", templateName);
    return nullptr;
  }
  if (!Mathf::IsFinite(position) || !std::isfinite(rotation.w) || !std::isfinite(rotation.x) ||
      !std::isfinite(rotation.y) || !std::isfinite(rotation.z)) {
    _app.Log().Error("Network instantiate of \"{}\" refused: its position or rotation is not a number", templateName);
    return nullptr;
  }
  if (_client.Reconnecting()) {
    _app.Log().Error("Network instantiate of \"{}\" refused: the connection to the room is being restored",
                     templateName);
    return nullptr;
  }
  ViewId id;
  PlayerId owner;
  if (_client.InRoom()) {
    if (roomObject && !_client.IsMaster()) {
      _app.Log().Error("Network instantiate of \"{}\" refused: only the master creates room objects", templateName);
      return nullptr;
    }
    id = _client.AllocateViewId();
    if (id == 0) {
      _app.Log().Error("Network instantiate of \"{}\" refused: no view ids left", templateName);
      return nullptr;
    }
    // Owner 0 marks an object of the room; OnInstantiate tests for the same value under the Master
    // rule.
    owner = roomObject ? 0 : _client.LocalPlayerId();
    // The data is still needed by Spawn below, so it is moved only there, after the message has
    // been handed over.
    if (!_client.Instantiate(id, templateName, ToArray(position), ToArray(rotation), data, roomObject)) return nullptr;
  } else {
    // Alone: ids from the first player block, never the scene block.
    id = rooms::kViewIdsPerPlayer + ++_offlineViewSeq;
    owner = roomObject ? 0 : kNoPlayer;
  }
  ReplicatedView* view = Spawn(templateName, position, rotation, id, owner, _client.LocalPlayerId(), std::move(data));
  return view ? &view->gameObject() : nullptr;
}

bool RoomService::Destroy(GameObject& object) {
  ReplicatedView* view = object.GetComponent<ReplicatedView>();
  if (!view || !view->_registered) {
    _app.Log().Error("Network destroy: {} has no replicated view", object.name());
    return false;
  }
  if (!view->IsMine() || _client.Reconnecting()) {
    _app.Log().Error("Network destroy of view {} refused: {}", view->Id(),
                     _client.Reconnecting() ? "reconnecting to the room" : "it is not this client's");
    return false;
  }
  if (_client.InRoom()) _client.Destroy(view->Id());
  // Taken out of the table at once, so a state or call still under way for this id finds no view.
  UnregisterView(*view);
  _app.Destroy(object);
  return true;
}

// The room comes first: if the client refuses the call, it does not run here either. Otherwise it
// runs here directly when this client is among the targets. With target Player and player 3, it
// runs locally if the local id is 3; a client with id 4 only sends it.
bool RoomService::Call(ReplicatedView& view, const std::string& method, rooms::Target target, PlayerId player,
                       const std::vector<rooms::Value>& args) {
  if (!_client.Rpc(view.Id(), method, target, player, args)) return false;
  bool here = target == rooms::Target::All || target == rooms::Target::AllBuffered ||
              (target == rooms::Target::Master && _client.IsMaster()) ||
              (target == rooms::Target::Player && player == _client.LocalPlayerId());
  if (here) RunLocal(view, method, args);
  return true;
}

void RoomService::RunLocal(ReplicatedView& view, const std::string& method, const std::vector<rooms::Value>& args) {
  // Uses the same entry point as OnRpc, with the local id as sender, so a method sees local and
  // remote calls alike.
  view.Receive(method, _client.LocalPlayerId(), args);
}

// Collects first and destroys afterwards, because UnregisterView erases from _views and would
// break a loop over it. Scene views stay, as they belong to the scene and not to the room.
void RoomService::DestroyInstantiated() {
  std::vector<Ref<ReplicatedView>> doomed;
  for (auto& [id, ref] : _views)
    if (ref && !ref->IsSceneView()) doomed.push_back(ref);
  // Each reference is resolved again at its turn: destroying one object may already have taken a
  // later one with it.
  for (auto& ref : doomed)
    if (ReplicatedView* v = ref.Get()) {
      UnregisterView(*v);
      _app.Destroy(v->gameObject());
    }
}

void RoomService::OnDisconnected(rooms::DisconnectCause cause) {
  // Done before the notice, so its handlers no longer find the room's instantiated objects.
  DestroyInstantiated();
  disconnected.Raise(cause);
}

void RoomService::OnJoinedRoom() {
  _offlineViewSeq = 0;
  // Scene objects may still hold what was sent in another room.
  ResendStates();
  joinedRoom.Raise();
  // A late joiner takes the scene the master loaded.
  const std::string& scene = _client.RoomScene();
  // Asked only after the joinedRoom handlers have run, since one of them may have left the room or
  // loaded the scene already. A scene of the same name is not loaded a second time.
  if (_syncScene && _client.InRoom() && !scene.empty() &&
      (!_app.Scenes().ActiveScene() || _app.Scenes().ActiveScene()->name() != scene))
    _app.Scenes().LoadScene(scene);
}

void RoomService::OnLeftRoom() {
  DestroyInstantiated();
  leftRoom.Raise();
}

void RoomService::OnMasterSwitched(int32_t id) {
  // The room's objects change hands: their states start afresh.
  ResendStates();
  masterSwitched.Raise(id);
}

void RoomService::OnInstantiate(const rooms::Message& m) {
  // Comes before the spawn rules on purpose: a replayed creation of a once-only template would
  // otherwise be refused because of the very object it describes.
  if (ReplicatedView* had = FindView(m.viewId)) {
    // Back in the room after a drop, the node may replay a creation this
    // client saw before the line went: the object stays as it is, under the owner the room knows.
    if (had->Instantiation().sender == m.sender && had->Instantiation().templateName == m.name) {
      had->_ownerId = m.playerId;
      _app.Log().Debug("Creation of view {} replayed after the rejoin: kept as it is", m.viewId);
      return;
    }
    SenderLog(m.sender, LogLevel::Error, [&] {
      return fmt::format("Creation of \"{}\" from player {} ignored: view {} exists", rooms::EscapeForLog(m.name),
                         m.sender, m.viewId);
    });
    return;
  }
  // The text is put together only if the sender's allowance lets the line through. The name is
  // escaped because it comes from the message as the other side wrote it.
  auto refuse = [&](const std::string& why) {
    SenderLog(m.sender, LogLevel::Warning, [&] {
      return fmt::format("Creation of \"{}\" (view {}) from player {} refused: {}", rooms::EscapeForLog(m.name),
                         m.viewId, m.sender, why);
    });
  };
  if (IsWatcher(_app, m.sender)) return refuse("a watcher changes nothing");
  for (float f : m.position)
    if (!std::isfinite(f)) return refuse("its position is not a number");
  for (float f : m.rotation)
    if (!std::isfinite(f)) return refuse("its rotation is not a number");
  if (!_app.Templates().Has(m.name)) return refuse("no such template");
  // Master templates must arrive as room objects, and Player templates must belong to their
  // sender; a rule of another kind adds no condition here.
  const SpawnRule& rule = _app.Templates().RuleOf(m.name);
  if (rule.kind == SpawnRule::Kind::Master) {
    // The server lets only the master of the moment create room objects.
    if (m.playerId != 0) return refuse("only the master creates it, as a room object");
  } else if (rule.kind == SpawnRule::Kind::Player) {
    if (m.playerId != m.sender) return refuse("a player creates only its own");
    // Only live views count. If player 3 already owns an object of this template, a second
    // creation is refused, but once the first is destroyed a new one is accepted.
    if (rule.once)
      for (const auto& [id, ref] : _views)
        if (const ReplicatedView* v = ref.Get();
            v && v->OwnerId() == m.sender && v->Instantiation().templateName == m.name)
          return refuse(fmt::format("that player has one already (view {})", id));
    if (rule.allowed && !rule.allowed(_app, m.sender))
      return refuse(rule.describe.empty() ? std::string("not allowed now") : rule.describe);
  }
  Vec3 pos(m.position[0], m.position[1], m.position[2]);
  Quat rot(m.rotation[0], m.rotation[1], m.rotation[2], m.rotation[3]);
  // A rotation such as (0, 0, 0, 0) is finite and passes the checks above, yet has no direction
  // and cannot be normalised, so it becomes the identity. Others are passed on as they came.
  if (!(glm::length(rot) > 1e-6f)) rot = Quat(1, 0, 0, 0);
  Spawn(m.name, pos, rot, m.viewId, m.playerId, m.sender, m.args);
}

void RoomService::OnDestroy(int32_t, int32_t viewId) {
  ReplicatedView* v = FindView(viewId);
  // The object may be gone already, so an unknown id is passed over silently.
  if (!v) return;
  UnregisterView(*v);
  _app.Destroy(v->gameObject());
}

void RoomService::OnRpc(const rooms::Message& m) {
  ReplicatedView* v = FindView(m.viewId);
  // A call is not kept for a view that may appear later; it is dropped and logged.
  if (!v) {
    SenderLog(m.sender, LogLevel::Error, [&] {
      return fmt::format("RPC \"{}\" from player {} for unknown view {} dropped", rooms::EscapeForLog(m.name), m.sender,
                         m.viewId);
    });
    return;
  }
  v->Receive(m.name, m.sender, m.args);
}

void RoomService::OnState(int32_t sender, int32_t viewId, const rooms::Bytes& payload) {
  // All entries are decoded into a reused buffer before the first is applied, so a malformed
  // message changes nothing.
  if (Result<void> read = ReadViewStates(payload, _stateEntries); !read) {
    SenderLog(sender, LogLevel::Error,
              [&] { return fmt::format("State message from player {} dropped: {}", sender, read.Error()); });
    return;
  }
  // The server vouched for the message's own view only, which leads the entries.
  if (_stateEntries.front().id != viewId) {
    SenderLog(sender, LogLevel::Error, [&] {
      return fmt::format("State message from player {} dropped: it is addressed to view {} but starts with view {}",
                         sender, viewId, _stateEntries.front().id);
    });
    return;
  }
  // Entries stand on their own: one for an unknown view or one the sender does not control is
  // skipped and the rest still apply.
  for (const ViewStateEntry& entry : _stateEntries) {
    ReplicatedView* v = FindView(entry.id);
    if (!v) {
      // States travel out of band: one may come before its creation or after its destroy.
      _app.Log().Debug("State of unknown view {} from player {} skipped", entry.id, sender);
      continue;
    }
    if (!v->IsControlledBy(sender) || IsWatcher(_app, sender)) {
      SenderLog(sender, LogLevel::Warning, [&] {
        return fmt::format("State of view {} ({}) from player {} skipped: that player does not control it", entry.id,
                           v->gameObject().name(), sender);
      });
      continue;
    }
    // For a view this client controls, its own state is the one that counts and is not overwritten
    // from outside.
    if (v->IsMine()) continue;
    // Whatever ReadState's handlers log is charged to this sender. The scope ends with the entry,
    // which puts the previous gate back.
    SenderScope scope(this, sender);
    v->ReadState(entry.state, sender);
  }
}

void RoomService::OnLoadScene(int32_t sender, const std::string& name) {
  // With synchronisation off, this client ignores the room's scene changes, just as OnJoinedRoom
  // then leaves the room's current scene alone.
  if (!_syncScene) return;
  if (!_app.Scenes().LoadScene(name)) _app.Log().Error("Scene \"{}\" asked for by player {} is unknown", name, sender);
}

// The scene must be known here before anything is sent, so a mistyped name never reaches the room.
// The room is told first, then the scene loads here directly, whether or not automatic
// synchronisation is on.
bool RoomService::LoadLevel(const std::string& sceneName) {
  if (!_app.Scenes().Has(sceneName)) {
    _app.Log().Error("LoadLevel: unknown scene \"{}\"", sceneName);
    return false;
  }
  if (_client.Reconnecting()) {
    _app.Log().Error("LoadLevel \"{}\" refused: the connection to the room is being restored", sceneName);
    return false;
  }
  if (_client.InRoom()) {
    if (!_client.IsMaster()) {
      _app.Log().Error("LoadLevel \"{}\" refused: only the master loads scenes for the room", sceneName);
      return false;
    }
    _client.LoadScene(sceneName);
  }
  return _app.Scenes().LoadScene(sceneName);
}

}  // namespace doz::net
