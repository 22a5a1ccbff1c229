#pragma once
// The lobby screen on every client: six seats with the players' models,
// names and ready marks, the ready button, the private-room block, and on the
// master the start rule: at least two ready and more than half of the room.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "session/LobbyPlayerView.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;
class LobbyManager;
class Text;

class LobbyPanel : public Panel {
 public:
  static constexpr int Seats = 6;
  static LobbyPanel* Instance();

  // The widgets of one seat card, which the seat's model spot shows through.
  struct SeatCard {
    Ref<GameObject> root;
    Ref<Text> nickName;
    Ref<GameObject> readyMark;
    Ref<GameObject> localMarker;
    Ref<GameObject> emptySlot;
  };

  // The hint keys come from the menu's configuration.
  void Build(const std::string& minPlayersKey = "lobbyMinPlayers", const std::string& mostReadyKey = "lobbyMostReady");
  const SeatCard& Card(int i) const { return _cards[static_cast<size_t>(i)]; }

  void Show() override;
  void Hide() override;
  void Update() override;

  // The start rule: R ready out of N entries.
  static bool ShouldStart(int ready, int entries);

  void OnPlayerStatusesUpdate();
  void OnViewData(PlayerId id, const std::vector<int32_t>& boosts, const std::map<int32_t, std::string>& equipment);
  void OnReadyClicked();
  void OnExitClicked();
  void OnCopyClicked();
  // The master's bots for the empty seats (the program's bot host).
  void OnFillBotsClicked();
  void OnPublicClicked();
  void MasterStartGame();
  void OnSceneLoading();

  const std::array<LobbyPlayerView, Seats>& PlayerViews() const { return _playerViews; }
  bool IsBound() const { return _isLobbyManagerReady; }

 private:
  void Bind(LobbyManager& manager);
  LobbyPlayerView* SeatOf(PlayerId id);
  LobbyPlayerView* FirstEmptySeat();

  std::array<LobbyPlayerView, Seats> _playerViews;
  std::array<SeatCard, Seats> _cards;
  Ref<Button> _readyButton;
  Ref<GameObject> _waitingIndicator;
  Ref<GameObject> _privateGameBlock;
  Ref<Button> _publicButton;
  Ref<Button> _fillBotsButton;
  Ref<Text> _fillBotsMessage;
  Ref<Text> _privateKeyText;
  Ref<GameObject> _minPlayersText, _mostReadyText;
  bool _isLobbyManagerReady = false;
  bool _isStarting = false;
  Ref<LobbyManager> _boundManager;
  Subscription _sceneLoading;
};

}  // namespace doz
