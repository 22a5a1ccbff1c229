#pragma once
// One lobby seat: the participant in it and the lobby model spot of the same
// index that shows that participant.
#include "engine/Ref.h"
#include "session/NetPlayer.h"
#include "ui/InterfaceModelSpot.h"

namespace doz {

class LobbyPlayerView {
 public:
  explicit LobbyPlayerView(InterfaceModelSpot* spot = nullptr) : _modelSpot(spot) {}

  bool IsActive = false;
  PlayerId PlayerIdOf() const { return IsActive ? _player.ActorNumber : kNoPlayer; }
  InterfaceModelSpot* Model() const { return _modelSpot.Get(); }
  const NetPlayer& Player() const { return _player; }

  // Seats the participant: model shown, nickname, not ready, local mark.
  void SetPlayer(const NetPlayer& player) {
    IsActive = true;
    _player = player;
    if (InterfaceModelSpot* spot = Model()) {
      spot->ShowModel(0);
      spot->SetNickName(player.NickName);
      spot->SetReady(false);
      if (player.IsLocal) spot->SetAsLocal();
    }
  }
  void Clear() {
    IsActive = false;
    _player = NetPlayer{};
    if (InterfaceModelSpot* spot = Model()) spot->Clear();
  }

 private:
  NetPlayer _player;
  Ref<InterfaceModelSpot> _modelSpot;
};

}  // namespace doz
