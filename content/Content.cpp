/*
 * Prepares an app with its conventions, templates and scenes, and separately attaches the screens
 * for clients that show them. A failed maze or lift registration is logged and the remaining steps
 * still run.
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
#include "content/WorldConventions.h"
#include "content/ZombieTemplate.h"
#include "engine/App.h"
#include "engine/Event.h"
#include "progression/PlayerDataLanguage.h"

namespace doz {

void RegisterContent(App& app) {
  // Conventions come first because the templates registered below rely on their tags and layers.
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
  // The subscription is stored among the app's services so that it outlives this call and serves
  // later menu loads too.
  app.Services().Emplace<MenuHook>().loaded = app.Scenes().sceneLoaded.Subscribe([&app](Scene& scene) {
    if (scene.name() == MenuSceneName) BuildMenuPanels(app);
  });
  UseMatchDisplay(app);
}

}  // namespace doz
