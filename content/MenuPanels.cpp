#include "content/MenuPanels.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/Builders.h"
#include "content/CharacterLook.h"
#include "content/LootboxModel.h"
#include "content/ModelLooks.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LightmapManager.h"
#include "engine/render/LightmappedMesh.h"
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
#include "ui/NoticePanel.h"
#include "ui/OpenLootboxPanel.h"
#include "ui/PracticePanel.h"
#include "ui/SettingsPanel.h"
#include "ui/ShopPanel.h"
#include "ui/UIManager.h"
#include "ui/UiFactory.h"

namespace doz {

namespace {

// The character on a stage position: the match character's own look (clothes
// and weapons by catalogue id, boost signs) under one root the spot shows or
// hides, with the weapon on the back until the player is ready.
GameObject& HumanModel(App& app, InterfaceModelSpot& spot, Transform& parent, const CharacterLookData& lookData) {
  GameObject& model = app.CreateGameObject("Model");
  model.transform().SetParent(&parent, false);
  CharacterLook look = BuildCharacterLook(app, model.transform(), lookData);
  // The spot's looks go to the character displays under the model.
  model.AddComponent<ModelLooks>();
  spot.animator = &model.AddComponent<Animator>();
  spot.backWeapon = look.backHolder;
  spot.handWeapon = look.handHolder;
  if (look.handHolder) look.handHolder->SetActive(false);
  return model;
}

// The Dozivaduv's figure for its presentation on the start stand: body, spring and head.
GameObject& DovedozozModel(App& app, Transform& parent) {
  GameObject& model = app.CreateGameObject("Model");
  model.transform().SetParent(&parent, false);
  build::MeshChild(app, model.transform(), "Body", PrimitiveMesh::Capsule, {1.0f, 2.0f, 1.0f}, "Dovedozoz_Body",
                   {0, 1.0f, 0});
  build::MeshChild(app, model.transform(), "Spring", PrimitiveMesh::Cylinder, {0.08f, 0.6f, 0.08f}, "Dovedozoz_Spring",
                   {0, 2.2f, 0.05f});
  GameObject& head = build::MeshChild(app, model.transform(), "Head", PrimitiveMesh::Sphere, {0.7f, 0.7f, 0.7f},
                                      "Dovedozoz_Head", {0, 2.7f, 0.15f});
  build::MeshChild(app, head.transform(), "Jaw", PrimitiveMesh::Box, {0.56f, 0.06f, 0.35f}, "Dovedozoz_Jaw",
                   {0, -0.1f, 0.2f});
  return model;
}

enum class Figure { Human, Dovedozoz };

// One stage position: a figure and the empty-seat marker. Screen parts (name,
// marks) are wired by the caller.
InterfaceModelSpot& Spot(App& app, Transform& parent, const std::string& name, glm::vec3 at, Figure figure,
                         const CharacterLookData& lookData) {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  go.transform().SetLocalPosition(at);
  auto& spot = go.AddComponent<InterfaceModelSpot>();
  spot.playerModel =
      figure == Figure::Human ? &HumanModel(app, spot, go.transform(), lookData) : &DovedozozModel(app, go.transform());
  GameObject& emptySlot = build::MeshChild(app, go.transform(), "EmptySlot", PrimitiveMesh::Cylinder,
                                           {0.8f, 0.05f, 0.8f}, "Stage_Pedestal", {0, 0.03f, 0});
  spot.emptySlot = &emptySlot;
  return spot;
}

struct SpotPlace {
  glm::vec3 at;
  Figure figure = Figure::Human;
};

// A stand: its spots, a floor, the camera's place looking at the figures, and
// its lamps, so the figures stand out of the dark.
InterfaceModelsManager& Stand(App& app, const std::string& name, glm::vec3 at, const std::vector<SpotPlace>& places,
                              glm::vec3 camera, const CharacterLookData& lookData, float lookAtX = 0,
                              float lookAtY = 1.1f) {
  GameObject& root = app.CreateGameObject(name);
  root.transform().SetPosition(at);
  auto& stand = root.AddComponent<InterfaceModelsManager>();
  stand.root = &root;
  float width = 2;
  for (size_t i = 0; i < places.size(); ++i) {
    stand.spots.push_back(
        &Spot(app, root.transform(), "Spot" + std::to_string(i), places[i].at, places[i].figure, lookData));
    width = std::max(width, 2 * std::abs(places[i].at.x) + 2);
  }
  // Floor and backdrop take the night look of the Dozivaduv's presentation.
  build::MeshChild(app, root.transform(), "Floor", PrimitiveMesh::Box, {width + 2, 0.1f, 5}, "Stage_Floor",
                   {0, -0.05f, -0.5f})
      .AddComponent<LightmappedMesh>();
  build::MeshChild(app, root.transform(), "Backdrop", PrimitiveMesh::Box, {width + 6, 6, 0.1f}, "Stage_Backdrop",
                   {0, 3, -3})
      .AddComponent<LightmappedMesh>();
  // The figures' middle, where the lamps look; the camera looks at (lookAtX, lookAtY).
  glm::vec3 middle(0, 1.1f, 0);
  GameObject& cam = app.CreateGameObject("CamPosition");
  cam.transform().SetParent(&root.transform(), false);
  cam.transform().SetLocalPosition(camera);
  cam.transform().SetLocalRotation(Rotation::LookRotation(glm::normalize(glm::vec3(lookAtX, lookAtY, 0) - camera)));
  stand.camPositionHolder = &cam;
  // The key light falls from above the camera's left over the whole stand;
  // a fill from the other side and a warm rim from behind.
  GameObject& key = app.CreateGameObject("KeyLight");
  key.transform().SetParent(&root.transform(), false);
  glm::vec3 keyFrom(camera.x + 3, 6, camera.z);
  key.transform().SetLocalPosition(keyFrom);
  key.transform().SetLocalRotation(Rotation::LookRotation(glm::normalize(middle - keyFrom)));
  key.AddComponent<Light>(Light::Type::Directional, glm::vec3(1.0f, 0.9f, 0.78f), 0, 1.1f);
  struct Lamp {
    const char* name;
    glm::vec3 at;
    glm::vec3 color;
    float intensity;
  };
  float reach = glm::length(camera - middle) + 6;
  for (const Lamp& l : {Lamp{"FillLight", {camera.x - 3.0f, 2.0f, camera.z * 0.6f}, {0.55f, 0.62f, 0.85f}, 0.6f},
                        Lamp{"RimLight", {0, 3.2f, -2.2f}, {0.9f, 0.5f, 0.35f}, 0.9f}}) {
    GameObject& lamp = app.CreateGameObject(l.name);
    lamp.transform().SetParent(&root.transform(), false);
    lamp.transform().SetLocalPosition(l.at);
    lamp.AddComponent<Light>(Light::Type::Point, l.color, reach, l.intensity);
  }
  root.SetActive(false);
  return stand;
}

// Spots in a row, the first on the screen's left (the camera faces -z, so
// toward the world's +x).
std::vector<SpotPlace> Row(int count, float spacing) {
  std::vector<SpotPlace> out;
  for (int i = 0; i < count; ++i) out.push_back({{((count - 1) * 0.5f - static_cast<float>(i)) * spacing, 0, 0}});
  return out;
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
  // The figures wear what the match character wears; without the catalogue
  // they stand bare (the log says why).
  CharacterLookData lookData;
  if (auto loaded = CharacterLookData::FromCatalogue(app, nullptr))
    lookData = std::move(*loaded);
  else
    app.Log().Error("The menu's figures show no clothes: {}", loaded.Error());
  GameObject& camera = app.CreateGameObject("MenuCamera");
  camera.AddComponent<Camera>(45.0f, 0.1f, 60.0f);
  // The stage's day and night (night for the Dozivaduv's presentation), the
  // colours of the renderer's configuration.
  auto& lightmaps = app.CreateGameObject("LightmapManager").AddComponent<LightmapManager>();
  {
    glm::vec3 day = lightmaps.AmbientColor(), night = lightmaps._nightAmbientColor;
    if (auto render = app.Resources().LoadJson("config/render"); render && render->is_object()) {
      auto color = [&](const char* key, glm::vec3& out) {
        auto it = render->find(key);
        if (it == render->end() || !it->is_array() || it->size() != 3) return;
        for (int i = 0; i < 3; ++i)
          if ((*it)[static_cast<size_t>(i)].is_number()) out[i] = (*it)[static_cast<size_t>(i)].get<float>();
      };
      color("ambient", day);
      color("nightAmbient", night);
    }
    lightmaps.Configure(day, night);
  }
  // The human in front; the Dozivaduv looms behind, for its presentation. The
  // camera looks past them, so they stand left of the start screen's buttons
  // (the camera faces -z: the world's +x is the screen's left).
  InterfaceModelsManager& startStand =
      Stand(app, "StartModels", {0, 0, 0}, {{{0, 0, 0.3f}}, {{-1.2f, 0, -1.4f}, Figure::Dovedozoz}},
            {-0.8f, 1.6f, 4.6f}, lookData, -0.8f);
  InterfaceModelsManager& shopStand = Stand(app, "ShopModels", {10, 0, 0}, Row(1, 1.2f), {0, 1.4f, 3.2f}, lookData);
  // Each seat's figure stands over its card on the lobby screen: a sixth of the
  // view's width apart, their feet at the middle of the screen.
  InterfaceModelsManager& lobbyStand =
      Stand(app, "LobbyModels", {30, 0, 0}, Row(LobbyPanel::Seats, 3.35f), {0, 1.4f, 13.6f}, lookData, 0, 0.0f);

  GameObject& lootboxesGo = app.CreateGameObject("LootboxManager");
  auto& lootboxes = lootboxesGo.AddComponent<LootboxManager>();
  GameObject& holder = app.CreateGameObject("Lootboxes");
  lootboxes._lootboxesHolder = &holder;
  for (int i = 0; i < LootboxManager::MaxLootBoxAmount; ++i)
    lootboxes.lootboxesVisual.push_back(&build::MeshChild(app, holder.transform(), "Lootbox" + std::to_string(i),
                                                          PrimitiveMesh::Box, {0.5f, 0.4f, 0.4f}, "Wood",
                                                          {0, 0.2f + 0.45f * static_cast<float>(i), 0}));
  // The opening view stands apart from the stands, with its own camera.
  GameObject& openHolder = app.CreateGameObject("OpenLootboxHolder");
  lootboxes.currentLootbox = &BuildLootboxView(app, openHolder, {-30, 0, 0});
  lootboxes.openLootboxHolder = &openHolder;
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
  auto& practice = UiFactory::AddPanel<PracticePanel>(screens, "PracticePanel");
  practice.Build();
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
  auto& notice = UiFactory::AddPanel<NoticePanel>(screens, "NoticePanel");
  notice.Build();

  menu.startPanel = &start;
  menu.roomListPanel = &roomList;
  menu.privateGamePanel = &privateGame;
  menu.practicePanel = &practice;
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
  menu.noticePanel = &notice;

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
           &start,        &roomList, &practice,   &privateGame, &shop,       &lobby,  &openLootbox,
           &achievements, &boosts,   &boostPacks, &settings,    &name,       &region, &privateKey,
           &rewards,      &initial,  &noInternet, &loading,     &connection, &notice, &menu})
    p->gameObject().SetActive(false);
}

void BuildMenuScene(App& app, Scene&) {
  RegisterMenuTemplates(app);
  BuildMenuServices(app);
  BuildMenuPanels(app);
}

}  // namespace doz
