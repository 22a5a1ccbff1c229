#include "content/MazeScenes.h"

#include "content/MazeTemplates.h"
#include "content/MenuPanels.h"
#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "maze/Generator2D.h"
#include "progression/AchievementManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticManager.h"
#include "services/AudioManager.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

// The menu's program-wide singletons; its screens come with UseScreens.
void BuildMenu(App& app, Scene&) { BuildMenuServices(app); }

// A scene object every client has, with the same view id everywhere.
net::ReplicatedView& SceneView(App& app, GameObject& go) {
  auto& view = go.AddComponent<net::ReplicatedView>();
  view.SetSceneViewId(net::RoomService::Of(app).NextSceneViewId());
  return view;
}

void BuildMaze(App& app, Scene&) {
  GameObject& root = app.CreateGameObject("MazeRoot");
  auto& surface = root.AddComponent<NavMeshSurface>();

  GameObject& generatorObject = app.CreateGameObject("MazeGenerator");
  SceneView(app, generatorObject);
  auto& generator = generatorObject.AddComponent<Generator2D>();
  // A configuration that cannot load was logged; the scene stays without a maze.
  (void)generator.LoadConfig();
  generator.hallwayTemplate = HallwayTemplateName;
  generator.SetMazeRoot(surface);

  GameObject& rosterObject = app.CreateGameObject("PlayerManager");
  SceneView(app, rosterObject);
  auto& roster = rosterObject.AddComponent<PlayerManager>();
  roster.playerTemplate = "Player";
  roster.dovedozozTemplate = "Dovedozoz";

  auto& zombies = app.CreateGameObject("ZombieManager").AddComponent<ZombieManager>();
  auto settings = ZombieSpawnSettings::Load(app.Resources());
  if (settings)
    zombies.Configure(*settings);
  else
    app.Log().Error("{}; the zombies keep their default rules", settings.Error());
}

}  // namespace

void RegisterScenes(App& app) {
  app.Scenes().Register(MenuSceneName, BuildMenu);
  app.Scenes().Register(MazeSceneName, BuildMaze);
}

}  // namespace doz
