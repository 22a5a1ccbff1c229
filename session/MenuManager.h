#pragma once
// The menu scene's keeper: it opens the menu's screens when the scene starts,
// keeps the connection to the room service alive with a periodic check, and
// moves the menu camera between the model stands (start, shop, lobby).
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/UiPorts.h"

namespace doz {

class MenuPanel;

class GameObject;
class InterfaceModelsManager;

class MenuManager : public Component, public IMenuSession {
 public:
  static MenuManager* Instance();

  // Configured.
  float _connectionCheckInterval = 5.0f;
  Ref<GameObject> _mainCamTransform;
  Ref<InterfaceModelsManager> _startModels;
  Ref<InterfaceModelsManager> _lobbyModels;
  Ref<InterfaceModelsManager> _shopModels;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void ShowStartModels();
  void HideStartModels();
  bool IsServiceConnected() const override;
  void ShowShopModels() override;
  void HideShopModels() override;
  InterfaceModelSpot* ShopModelSpot() const override;
  void ShowLobbyModels();
  void HideLobbyModels();
  // The start stand's human model (spot 0) or the Dozivaduv (spot 1).
  void ShowHumanModel(bool human);
  // The lootbox-opening view takes the camera and the start panel away.
  void ShowOpenLootboxHolder();
  void HideOpenLootboxHolder() override;

  float Timer() const { return _timer; }

 private:
  void MoveCamera(InterfaceModelsManager* stand);
  // The start screen's "Return to the match", when a held seat waits for this game.
  void OfferReturn(MenuPanel& menu);
  static constexpr const char* ReconnectFailedKey = "reconnectFailed";
  Ref<GameObject> _returnButton;
  float _timer = 0;
};

}  // namespace doz
