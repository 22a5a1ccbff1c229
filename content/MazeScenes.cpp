#include "content/MazeScenes.h"

#include "content/Builders.h"
#include "content/DovedozozTemplate.h"
#include "content/HumanTemplate.h"
#include "content/LiftTemplates.h"
#include "content/MazeTemplates.h"
#include "content/MenuPanels.h"
#include "content/RoomTemplateData.h"
#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "match/GameController.h"
#include "match/MatchEnd.h"
#include "match/MatchStart.h"
#include "match/ReconnectRules.h"
#include "match/Spectator.h"
#include "maze/CagePanel.h"
#include "maze/CageReleaseButton.h"
#include "maze/Generator2D.h"
#include "progression/AchievementManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticManager.h"
#include "services/AudioManager.h"
#include "services/SoundAction.h"
#include "session/GameEventsManager.h"
#include "session/MatchTuning.h"
#include "session/MatchWatchers.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/RejoinOffer.h"
#include "session/TaskManager.h"

namespace doz {

namespace {

using build::SceneView;

// The menu's program-wide singletons (each destroys any later duplicate of
// itself); its screens come with UseScreens.
void BuildMenu(App& app, Scene&) { BuildMenuServices(app); }

// A scene object every client has, with the same view id everywhere.

// The prisoner's release game: the panel's rules and its four release buttons.
void BuildCagePanel(App& app) {
  const CageTuning& t = MatchTuning::Of(app).cage;
  GameObject& panelObject = app.CreateGameObject("CagePanel");
  auto& panel = panelObject.AddComponent<CagePanel>();
  panel.SetTuning(t);
  for (int i = 0; i < 4; ++i) {
    GameObject& b = app.CreateGameObject("ReleaseButton_" + std::to_string(i));
    b.transform().SetParent(&panelObject.transform(), false);
    auto& button = b.AddComponent<CageReleaseButton>();
    button.SetTuning(t);
    panel._releaseButtons.emplace_back(&button);
  }
}

void BuildMaze(App& app, Scene&) {
  // A match scene loaded first (a tool, a test) still has its session and services;
  // the generator then finds a room by itself.
  if (!app.GetInstance<NetworkManager>()) BuildMenuServices(app);
  // Who only watches is known before anything of the match starts.
  GameObject& watching = app.CreateGameObject("Watching");
  watching.AddComponent<MatchWatchers>();
  watching.AddComponent<Spectator>();
  watching.AddComponent<ReconnectRules>();
  watching.AddComponent<RejoinOffer>();
  GameObject& root = app.CreateGameObject("MazeRoot");
  auto& surface = root.AddComponent<NavMeshSurface>();
  if (auto world = MazeWorldSettings::Load(app.Resources()); world)
    surface.settings() = world->NavMeshSettings();
  else
    app.Log().Error("{}; the maze's nav-mesh keeps its default settings", world.Error());

  GameObject& generatorObject = app.CreateGameObject("MazeGenerator");
  SceneView(app, generatorObject);
  auto& generator = generatorObject.AddComponent<Generator2D>();
  generatorObject.AddComponent<MatchStart>();
  // A configuration that cannot load was logged; the scene stays without a maze.
  (void)generator.LoadConfig();
  generator.hallwayTemplate = HallwayTemplateName;
  generator.SetMazeRoot(surface);

  GameObject& rosterObject = app.CreateGameObject("PlayerManager");
  SceneView(app, rosterObject);
  auto& roster = rosterObject.AddComponent<PlayerManager>();
  roster.playerTemplate = HumanTemplateName;
  roster.dovedozozTemplate = DovedozozTemplateName;
  // The third-person rig (the main camera and the ears of the match) exists
  // before any character starts, so each one finds it.
  if (!app.Instantiate(CameraRigTemplateName)) app.Log().Error("The match scene has no camera rig");

  // The match rules. The scene views below take their ids in this order on every client.
  app.CreateGameObject("GameController").AddComponent<GameController>();
  GameObject& taskObject = app.CreateGameObject("TaskManager");
  auto& tasks = taskObject.AddComponent<TaskManager>();
  tasks.liftPartsCount = generator.LiftPartsCount();
  auto& taskComplete = taskObject.AddComponent<SoundAction>();
  taskComplete.SetClips({AudioClip::Make("sfx/task_complete", 0.5f)});
  tasks._taskCompleteSound = &taskComplete;
  app.CreateGameObject("MatchEnd").AddComponent<MatchEnd>();
  GameObject& events = app.CreateGameObject("GameEventsManager");
  SceneView(app, events);
  events.AddComponent<GameEventsManager>();
  if (auto lift = LiftData::Load(app.Resources()); lift) {
    BuildLift(app, *lift);
    auto& eventsData = events.GetComponent<GameEventsManager>()->_itemsData;
    for (size_t i = 0; i < lift->parts.size(); ++i) {
      PickableObjectData item;
      item.name = lift->parts[i].name;
      item.action = lift->parts[i].action;
      item.icon = lift->parts[i].icon;
      item.carryingObjectTemplate = LiftPartLookTemplateName(static_cast<int>(i));
      eventsData.push_back(std::move(item));
    }
  } else {
    app.Log().Error("{}; the match scene has no lift", lift.Error());
  }
  BuildCagePanel(app);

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
