#pragma once
// The one place where the game talks to the room service: connecting, the
// lobby's room list, public and private rooms, the room's player list, the
// match start on the master, leaving, and the service's notices turned into
// a few game events. One per client; it survives scene loads, and a later
// duplicate destroys itself.
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/net/RoomService.h"
#include "session/NetPlayer.h"
#include "session/NetworkSettings.h"

namespace doz {

class NetworkManager : public Component {
 public:
  static constexpr const char* DovedozozPropertyName = "dovedozozChance";
  static constexpr uint8_t MinPlayers = 2;
  static constexpr uint8_t MaxPlayers = 6;
  static constexpr const char* MatchSceneName = "Maze";

  // --- class-wide state (outlives an instance; per client) ---
  static NetworkManager* Instance();
  static bool IsPrivateRoom();
  static const std::string& PrivateKey();
  // The room property of a private room whose match takes watchers: its
  // master keeps the room open (still hidden) once the match runs, and who
  // joins by its key then watches. Quick play rooms never take them.
  static constexpr const char* WatchersRoomProperty = "watchers";
  // The master's choice for the private rooms he creates from now on.
  static void SetAllowWatchers(bool allow);
  static bool AllowWatchers();
  // The current room takes watchers (its creator said so).
  bool RoomTakesWatchers() const;
  static Event<>& MasterConnectedEvent();
  static Event<>& MasterFailedEvent();
  static Event<const NetPlayer&>& PlayerLeaveEvent();
  static Event<>& CreateRoomEvent();
  static Event<bool>& JoinRoomEvent();
  static Event<>& JoinRandomFailedEvent();
  static Event<>& JoinFailedEvent();
  static Event<>& RoomListUpdatedEvent();

  int32_t PrivateKeyLenght() const { return _privateKeyLenght; }
  float TimeoutTimer() const { return _timeoutTimer; }
  float ConnectionTimeout() const { return _connectionTimeout; }
  // Configured on the manager object; 0 or less: the settings' value.
  void SetConnectionTimeout(float seconds) {
    _configuredTimeout = seconds;
    if (seconds > 0) _connectionTimeout = seconds;
  }
  // A connection to the service, or a room request, was started and its time-out runs.
  bool IsConnectingToMaster() const { return _isConnectingToMaster; }
  bool IsConnectingToRoom() const { return _isConnectingToRoom; }
  // The localization key that says why the last connection or room request
  // failed and what to do ("failureRoomFull", "failureNoService", ...).
  const std::string& LastFailureKey() const { return _lastFailureKey; }
  static std::string FailureKey(int16_t roomErrorCode);

  // --- queries ---
  bool IsServiceConnected() const;
  bool InRoom() const;
  bool IsMaster() const;
  std::string Region() const;
  // The region the next connection asks for: the player's pick, else the configured one.
  std::string ConnectionRegion() const;
  NetPlayer LocalPlayer() const;
  PlayerId LocalPlayerId() const;
  const std::vector<NetPlayer>& Players();
  const NetPlayer* GetPlayerById(PlayerId id);
  int GetPlayerIndex(PlayerId id);
  // The participant's tag (its PlayerController, set by the player code).
  template <class T>
  T* GetPlayerController(const NetPlayer& player) const {
    return dynamic_cast<T*>(GetPlayerTag(player.ActorNumber));
  }
  Component* GetPlayerTag(PlayerId id) const;
  void SetPlayerTag(PlayerId id, Component* tag);
  std::vector<RoomListing> GetAvailableRoomList() const;
  const std::vector<std::pair<std::string, RoomListing>>& CachedRoomList() const { return _cachedRoomList; }

  // --- commands ---
  void ConnectToService();
  void JoinRandomRoom();
  void CreatePrivateRoom(const std::string& key);
  void JoinPrivateRoom(const std::string& key);
  void JoinListedRoom(const std::string& name);
  void MakeRoomPublic();
  void MasterStartGame();
  void LeaveRoom();
  void SendNowForced();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Why a request could not even start: no connection, or a refusal.
  std::string NotStartedKey() const;
  net::RoomService& Service() const;
  void InitPlayer();
  bool CreateRoom();
  void JoinRoom(const std::string& name);
  void RefreshPlayers();
  void ClearRoomCache() { _cachedRoomList.clear(); }
  void Report(const std::string& eventName, const std::string& key, const std::string& value);

  // Service notices.
  void OnDisconnected(rooms::DisconnectCause cause);
  void OnConnectedToMaster();
  void OnJoinedLobby();
  void OnJoinedRoom();
  void OnCreatedRoom();
  void OnJoinRandomFailed();
  void OnCreateRoomFailed(int16_t code, const std::string& message);
  void OnLeftRoom();
  void OnPlayerLeft(const rooms::PlayerRecord& player);
  void OnRoomListUpdate(const std::vector<rooms::RoomListing>& list);

  NetPlayer ToNetPlayer(const rooms::PlayerRecord& p) const;

  int32_t _privateKeyLenght = 8;
  float _configuredTimeout = 0.0f;
  float _connectionTimeout = 15.0f;
  float _timeoutTimer = 0.0f;
  bool _isConnectingToMaster = false;
  bool _isConnectingToRoom = false;
  std::string _lastFailureKey = "failureRefused";
  std::vector<NetPlayer> _players;
  bool _isPlayerListInit = false;
  // By room name, in the order names were first added.
  std::vector<std::pair<std::string, RoomListing>> _cachedRoomList;
  bool _isWaitingForMaster = false;
  NetworkSettings _settings;
  bool _isDuplicate = false;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
