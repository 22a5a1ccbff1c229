/*
 * Loads the nickname list in Awake and hands out random entries from it. The app holds the current
 * instance, so Instance gives null when there is no app or no registered manager.
 */
#include "session/NicknamesManager.h"

#include <algorithm>
#include <cctype>

#include "engine/App.h"
#include "progression/Nicknames.h"

namespace doz {

NicknamesManager* NicknamesManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<NicknamesManager>() : nullptr;
}

void NicknamesManager::Awake() {
  app().SetInstance<NicknamesManager>(this);
  _namesArray = LoadNicknames(app());
}

void NicknamesManager::OnDestroy() { app().ClearInstance<NicknamesManager>(this); }

std::string NicknamesManager::GetRandomNickname() {
  if (_namesArray.empty()) return "Anonymous";
  const std::string& name =
      _namesArray[static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(_namesArray.size())))];
  // An empty line counts as blank too, because all_of is true for an empty range.
  bool blank = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); });
  return blank ? "Anonymous" : name;
}

}  // namespace doz
