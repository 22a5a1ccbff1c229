#include "content/MenuPanels.h"

#include <string>

#include "content/ModelLooks.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "player/EquipmentManager.h"
#include "progression/AchievementManager.h"
#include "progression/Lootbox.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerDataLanguage.h"
#include "services/AdsManager.h"
#include "services/AnalyticManager.h"
#include "services/AudioManager.h"
#include "session/InitialPanel.h"
#include "session/LobbyManager.h"
#include "session/LobbyPanel.h"
#include "session/MenuManager.h"
#include "session/NetworkManager.h"
#include "session/PrivateGamePanel.h"
#include "session/RegionPanel.h"
#include "session/RoomListPanel.h"
#include "session/StartPanel.h"
#include "ui/AchievementRewardsPanel.h"
#include "ui/BoostPackPanelView.h"
#include "ui/BoostPanel.h"
#include "ui/ConnectionPanel.h"
#include "ui/InterfaceModelSpot.h"
#include "ui/LoadingPanel.h"
#include "ui/MenuConfig.h"
#include "ui/MenuPanel.h"
#include "ui/NamePanel.h"
#include "ui/NoInternetPanel.h"
#include "ui/OpenLootboxPanel.h"
#include "ui/SettingsPanel.h"
#include "ui/ShopPanel.h"
#include "ui/UIManager.h"
#include "ui/UiFactory.h"

namespace doz {

namespace {

GameObject& Piece(App& app, Transform& parent, const std::string& name, PrimitiveMesh mesh, glm::vec3 size,
                  glm::vec3 at, const std::string& material) {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  go.transform().SetLocalPosition(at);
  go.AddComponent<MeshRenderer>(mesh, size, material);
  return go;
}

// One stage position: a character model (body, ready-pose weapons) and the
// empty-seat marker. Screen parts (name, marks) are wired by the caller.
InterfaceModelSpot& Spot(App& app, Transform& parent, const std::string& name, glm::vec3 at) {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  go.transform().SetLocalPosition(at);
  auto& spot = go.AddComponent<InterfaceModelSpot>();
  GameObject& model =
      Piece(app, go.transform(), "Model", PrimitiveMesh::Capsule, {0.6f, 1.8f, 0.6f}, {0, 0.9f, 0}, "Skin");
  spot.playerModel = &model;
  // The spot's looks go to the character displays under the model.
  model.AddComponent<ModelLooks>();
  spot.animator = &model.AddComponent<Animator>();
  spot.backWeapon =
      &Piece(app, model.transform(), "BackWeapon", PrimitiveMesh::Box, {0.1f, 0.8f, 0.1f}, {0, 0.2f, -0.35f}, "Metal");
  GameObject& hand =
      Piece(app, model.transform(), "HandWeapon", PrimitiveMesh::Box, {0.1f, 0.8f, 0.1f}, {0.4f, 0.1f, 0.2f}, "Metal");
  hand.SetActive(false);
  spot.handWeapon = &hand;
  GameObject& emptySlot =
      Piece(app, go.transform(), "EmptySlot", PrimitiveMesh::Cylinder, {0.8f, 0.05f, 0.8f}, {0, 0.03f, 0}, "Default");
  spot.emptySlot = &emptySlot;
  return spot;
}

InterfaceModelsManager& Stand(App& app, const std::string& name, glm::vec3 at, int spots, glm::vec3 camera) {
  GameObject& root = app.CreateGameObject(name);
  root.transform().SetPosition(at);
  auto& stand = root.AddComponent<InterfaceModelsManager>();
  stand.root = &root;
  for (int i = 0; i < spots; ++i)
    stand.spots.push_back(&Spot(app, root.transform(), "Spot" + std::to_string(i),
                                {(static_cast<float>(i) - (spots - 1) * 0.5f) * 1.2f, 0, 0}));
  GameObject& cam = app.CreateGameObject("CamPosition");
  cam.transform().SetParent(&root.transform(), false);
  cam.transform().SetLocalPosition(camera);
  stand.camPositionHolder = &cam;
  root.SetActive(false);
  return stand;
}

}  // namespace

void RegisterMenuTemplates(App& app) {
  if (!app.Templates().Has(LobbyManager::TemplateName)) LobbyManager::RegisterTemplate(app);
}

void BuildMenuServices(App& app) {
  // Localization reads the picked language from this client's profile.
  UsePlayerDataLanguage(app);
  App::BuildScope build(app);
  auto single = [&](const char* name, auto add) {
    GameObject& go = app.CreateGameObject(name);
    add(go);
  };
  if (!app.GetInstance<NetworkManager>())
    single("NetworkManager", [](GameObject& g) { g.AddComponent<NetworkManager>(); });
  if (!app.GetInstance<AudioManager>()) single("AudioManager", [](GameObject& g) { g.AddComponent<AudioManager>(); });
  if (!app.GetInstance<AdsManager>()) single("AdsManager", [](GameObject& g) { g.AddComponent<AdsManager>(); });
  if (!app.GetInstance<AnalyticManager>())
    single("AnalyticManager", [](GameObject& g) { g.AddComponent<AnalyticManager>(); });
  if (!app.GetInstance<AchievementManager>())
    single("AchievementManager", [](GameObject& g) { g.AddComponent<AchievementManager>(); });
  if (!app.GetInstance<EquipmentManager>())
    single("EquipmentManager", [](GameObject& g) { g.AddComponent<EquipmentManager>(); });
}

void BuildMenuPanels(App& app) {
  App::CurrentScope scope(app);
  MenuConfig config = MenuConfig::Load(app);
  App::BuildScope build(app);

  // --- the stage ---
  GameObject& camera = app.CreateGameObject("MenuCamera");
  InterfaceModelsManager& startStand = Stand(app, "StartModels", {0, 0, 0}, 2, {0, 1.5f, 4});
  InterfaceModelsManager& shopStand = Stand(app, "ShopModels", {10, 0, 0}, 1, {0, 1.5f, 3});
  InterfaceModelsManager& lobbyStand = Stand(app, "LobbyModels", {20, 0, 0}, LobbyPanel::Seats, {0, 2, 6});

  GameObject& lootboxesGo = app.CreateGameObject("LootboxManager");
  auto& lootboxes = lootboxesGo.AddComponent<LootboxManager>();
  GameObject& holder = app.CreateGameObject("Lootboxes");
  lootboxes._lootboxesHolder = &holder;
  for (int i = 0; i < LootboxManager::MaxLootBoxAmount; ++i)
    lootboxes.lootboxesVisual.push_back(&Piece(app, holder.transform(), "Lootbox" + std::to_string(i),
                                               PrimitiveMesh::Box, {0.5f, 0.4f, 0.4f},
                                               {0, 0.2f + 0.45f * static_cast<float>(i), 0}, "Wood"));
  GameObject& openHolder = app.CreateGameObject("OpenLootboxHolder");
  GameObject& box =
      Piece(app, openHolder.transform(), "Lootbox", PrimitiveMesh::Box, {1, 0.8f, 0.8f}, {0, 0.4f, 0}, "Wood");
  lootboxes.currentLootbox = &box.AddComponent<Lootbox>();
  openHolder.SetActive(false);

  GameObject& managerGo = app.CreateGameObject("MenuManager");
  auto& menuManager = managerGo.AddComponent<MenuManager>();
  menuManager._connectionCheckInterval = config.connectionCheckInterval;
  menuManager._mainCamTransform = &camera;
  menuManager._startModels = &startStand;
  menuManager._shopModels = &shopStand;
  menuManager._lobbyModels = &lobbyStand;

  // --- the screens ---
  GameObject& canvas = UiFactory::CreateCanvas(app, "MenuCanvas");
  auto& ui = canvas.AddComponent<UIManager>();
  ui.canvas = canvas.GetComponent<Canvas>();
  MenuPanel& menu = UiFactory::AddPanel<MenuPanel>(canvas, "MenuPanel");
  ui.menuPanel = &menu;
  GameObject& screens = menu.gameObject();

  auto& start = UiFactory::AddPanel<StartPanel>(screens, "StartPanel");
  start.Build();
  auto& roomList = UiFactory::AddPanel<RoomListPanel>(screens, "RoomListPanel", config.roomListRows);
  roomList.Build();
  auto& privateGame = UiFactory::AddPanel<PrivateGamePanel>(screens, "PrivateGamePanel");
  privateGame.Build();
  auto& shop = UiFactory::AddPanel<ShopPanel>(screens, "ShopPanel");
  shop.Build();
  auto& lobby = UiFactory::AddPanel<LobbyPanel>(screens, "LobbyPanel");
  lobby.Build(config.lobbyMinPlayersKey, config.lobbyMostReadyKey);
  auto& openLootbox = UiFactory::AddPanel<OpenLootboxPanel>(screens, "OpenLootboxPanel");
  openLootbox.Build();
  auto& achievements = UiFactory::AddPanel<AchievementsPanel>(screens, "AchievementsPanel");
  achievements.Build();
  auto& boosts = UiFactory::AddPanel<BoostPanel>(screens, "BoostPanel");
  boosts.Build();
  auto& boostPacks = UiFactory::AddPanel<BoostPackPanelView>(screens, "BoostPackPanel", config.boostPacks);
  boostPacks.Build();
  auto& settings = UiFactory::AddPanel<SettingsPanel>(screens, "SettingsPanel");
  settings.Build();
  // Panels shown over others come later: they draw on top and take the clicks.
  auto& name = UiFactory::AddPanel<NamePanel>(screens, "NamePanel");
  name.Build();
  auto& region = UiFactory::AddPanel<RegionPanel>(screens, "RegionPanel", config.regions);
  region.Build();
  auto& privateKey = UiFactory::AddPanel<PrivateKeyPanel>(screens, "PrivateKeyPanel");
  privateKey.Build();
  auto& rewards = UiFactory::AddPanel<AchievementRewardsPanel>(screens, "AchievementRewardsPanel");
  rewards.Build();
  auto& initial = UiFactory::AddPanel<InitialPanel>(screens, "InitialPanel");
  initial._maxLoadingTime = config.maxLoadingTime;
  initial.Build();
  auto& noInternet = UiFactory::AddPanel<NoInternetPanel>(screens, "NoInternetPanel");
  noInternet.Build();
  auto& loading = UiFactory::AddPanel<LoadingPanel>(screens, "LoadingPanel");
  loading.Build();
  auto& connection = UiFactory::AddPanel<ConnectionPanel>(screens, "ConnectionPanel");
  connection.Build();

  menu.startPanel = &start;
  menu.roomListPanel = &roomList;
  menu.privateGamePanel = &privateGame;
  menu.shopPanel = &shop;
  menu.lobbyPanel = &lobby;
  menu.openLootboxPanel = &openLootbox;
  menu.achievementsPanel = &achievements;
  menu.boostPanel = &boosts;
  menu.boostPackPanel = &boostPacks;
  menu.settingsPanel = &settings;
  menu.namePanel = &name;
  menu.regionPanel = &region;
  menu.privateKeyPanel = &privateKey;
  menu.achievementRewardsPanel = &rewards;
  menu.initialPanel = &initial;
  menu.noInternetPanel = &noInternet;
  menu.loadingPanel = &loading;
  menu.connectionPanel = &connection;

  // The lobby seats show their players through the lobby stand's spots.
  for (int i = 0; i < LobbyPanel::Seats; ++i) {
    InterfaceModelSpot* spot = lobbyStand.GetSpot(i);
    const LobbyPanel::SeatCard& card = lobby.Card(i);
    spot->nickNameText = card.nickName;
    spot->readyMark = card.readyMark;
    spot->localMarker = card.localMarker;
    // The card's empty-seat text goes with the stage's empty-seat marker.
    spot->emptySlot = card.emptySlot;
  }

  for (Panel* p : std::initializer_list<Panel*>{
           &start, &roomList, &privateGame, &shop, &lobby, &openLootbox, &achievements, &boosts, &boostPacks, &settings,
           &name, &region, &privateKey, &rewards, &initial, &noInternet, &loading, &connection, &menu})
    p->gameObject().SetActive(false);
}

void BuildMenuScene(App& app, Scene&) {
  RegisterMenuTemplates(app);
  BuildMenuServices(app);
  BuildMenuPanels(app);
}

}  // namespace doz
