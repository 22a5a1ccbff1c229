/*
 * Registers itself as the app's LightmapManager while it lives, and switches one ambient colour
 * between the day's and the night's.
 */
#include "engine/render/LightmapManager.h"

#include "engine/App.h"

namespace doz {

LightmapManager* LightmapManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<LightmapManager>() : nullptr;
}

void LightmapManager::Awake() {
  _dayColor = _ambientColor;
  app().SetInstance<LightmapManager>(this);
}

void LightmapManager::OnDestroy() { app().ClearInstance<LightmapManager>(this); }

void LightmapManager::Configure(glm::vec3 day, glm::vec3 night) {
  _dayColor = day;
  _nightAmbientColor = night;
  _ambientColor = _night ? night : day;
}

void LightmapManager::SetNight(bool night) {
  _night = night;
  _ambientColor = night ? _nightAmbientColor : _dayColor;
  // Raised last, so subscribers reading the manager see the new state.
  NightEvent.Raise(night);
}

}  // namespace doz
