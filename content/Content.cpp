#include "content/Content.h"

#include "content/HumanTemplate.h"
#include "content/ItemTemplates.h"
#include "content/LiftTemplates.h"
#include "content/MazeScenes.h"
#include "content/MazeTemplates.h"
#include "content/WorldConventions.h"
#include "engine/App.h"

namespace doz {

void RegisterContent(App& app) {
  world::ApplyWorldConventions(app);
  if (auto registered = RegisterMazeTemplates(app); !registered) app.Log().Error("{}", registered.Error());
  RegisterHumanTemplates(app);
  RegisterItemTemplates(app);
  if (auto lift = RegisterLiftTemplates(app); !lift)
    app.Log().Error("{}; the lift parts are not available", lift.Error());
  RegisterScenes(app);
}

}  // namespace doz
