#include "content/Content.h"

#include "content/DovedozozTemplate.h"
#include "content/HumanTemplate.h"
#include "content/MazeScenes.h"
#include "content/MazeTemplates.h"
#include "content/WorldConventions.h"
#include "content/ZombieTemplate.h"
#include "engine/App.h"
#include "progression/PlayerDataLanguage.h"

namespace doz {

void RegisterContent(App& app) {
  world::ApplyWorldConventions(app);
  // Localization reads the picked language from this client's profile.
  UsePlayerDataLanguage(app);
  if (auto registered = RegisterMazeTemplates(app); !registered) app.Log().Error("{}", registered.Error());
  RegisterHumanTemplates(app);
  RegisterDovedozozTemplates(app);
  RegisterZombieTemplates(app);
  RegisterScenes(app);
}

}  // namespace doz
