#include "content/MazeScenes.h"

#include "content/DovedozozTemplate.h"
#include "content/HumanTemplate.h"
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

// The menu's program-wide singletons (each destroys any later duplicate of
// itself); its screens come with UseScreens.
void BuildMenu(App& app, Scene&) { BuildMenuServices(app); }

// A scene object every client has, with the same view id everywhere.
net::ReplicatedView& SceneView(App& app, GameObject& go) {
  auto& view = go.AddComponent<net::ReplicatedView>();
  view.SetSceneViewId(net::RoomService::Of(app).NextSceneViewId());
  return view;
}

void BuildMaze(App& app, Scene&) {
  // A match scene loaded first (a tool, a test) still has its session and services;
  // the generator then finds a room by itself.
  if (!app.GetInstance<NetworkManager>()) BuildMenuServices(app);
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
  roster.playerTemplate = HumanTemplateName;
  roster.dovedozozTemplate = DovedozozTemplateName;
  // The third-person rig exists before any character starts, so each one finds it.
  if (!app.Instantiate(CameraRigTemplateName)) app.Log().Error("The match scene has no camera rig");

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
