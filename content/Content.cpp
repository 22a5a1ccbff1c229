/*
 * Joins the separate template, scene and configuration loaders into the calls a program makes at
 * start. RegisterContent is lenient: a refused maze or lift is logged and the remaining groups are
 * still registered. CheckConfiguration is strict: it loads the same kind of data, stops at the
 * first refusal and keeps nothing of what it read. UseScreens adds the display on top for clients
 * that draw.
 */
#include "content/Content.h"

#include "content/DovedozozTemplate.h"
#include "content/GamePanels.h"
#include "content/HumanTemplate.h"
#include "content/ItemTemplates.h"
#include "content/LiftTemplates.h"
#include "content/MazeScenes.h"
#include "content/MazeTemplates.h"
#include "content/MenuPanels.h"
#include "content/RoomTemplateData.h"
#include "content/WorldConventions.h"
#include "content/ZombieTemplate.h"
#include "dovedozoz/DovedozozTuning.h"
#include "enemies/EnemyTuning.h"
#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/Event.h"
#include "player/PlayerTuning.h"
#include "player/WeaponData.h"
#include "progression/PlayerDataLanguage.h"
#include "session/MatchTuning.h"

namespace doz {

void RegisterContent(App& app) {
  // Must stay harmless when repeated, because RegisterDovedozozTemplates applies the conventions
  // again.
  world::ApplyWorldConventions(app);
  // Localization reads the picked language from this client's profile.
  UsePlayerDataLanguage(app);
  if (auto registered = RegisterMazeTemplates(app); !registered) app.Log().Error("{}", registered.Error());
  RegisterHumanTemplates(app);
  RegisterItemTemplates(app);
  if (auto lift = RegisterLiftTemplates(app); !lift)
    app.Log().Error("{}; the lift parts are not available", lift.Error());
  RegisterDovedozozTemplates(app);
  RegisterZombieTemplates(app);
  RegisterMenuTemplates(app);
  RegisterScenes(app);
}

void UseScreens(App& app) {
  struct MenuHook {
    Subscription loaded;
  };
  // The subscription is stored among the app's services because a local one would end with this
  // function, and later Menu scenes would get no panels.
  app.Services().Emplace<MenuHook>().loaded = app.Scenes().sceneLoaded.Subscribe([&app](Scene& scene) {
    if (scene.name() == MenuSceneName) BuildMenuPanels(app);
  });
  UseMatchDisplay(app);
}

Result<void> CheckConfiguration(const Resources& resources) {
  // The reason is wrapped anew because a Result of one type does not convert to a Result<void>; a
  // Failure does.
  if (auto r = PlayerTuning::Load(resources); !r) return Failure(r.Error());
  if (auto r = WeaponTable::Load(resources); !r) return Failure(r.Error());
  if (auto r = DovedozozTuning::Load(resources); !r) return Failure(r.Error());
  if (auto r = EnemyTuning::Load(resources); !r) return Failure(r.Error());
  if (auto r = ZombieSpawnSettings::Load(resources); !r) return Failure(r.Error());
  if (auto r = MatchTuning::Load(resources); !r) return Failure(r.Error());
  if (auto r = LiftData::Load(resources); !r) return Failure(r.Error());
  // Kept in a variable, unlike the others, because the room templates are checked against these
  // settings; the order of the two steps is therefore fixed.
  auto world = MazeWorldSettings::Load(resources);
  if (!world) return Failure(world.Error());
  if (auto r = LoadRoomTemplates(resources, *world); !r) return Failure(r.Error());
  return Success();
}

}  // namespace doz
