/*
 * Swaps its object's MeshRenderer shader on the manager's night event, between the night shader
 * and the one found at Awake.
 */
#include "engine/render/LightmappedMesh.h"

#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/render/LightmapManager.h"
#include "engine/render/MeshRenderer.h"

namespace doz {

void LightmappedMesh::Awake() {
  const Scene* scene = app().Scenes().ActiveScene();
  if (!scene || scene->buildIndex() != 0) return;
  LightmapManager* manager = app().GetInstance<LightmapManager>();
  MeshRenderer* r = GetComponent<MeshRenderer>();
  if (!manager || !r) return;
  // Read before OnNight can overwrite it, since this is the only copy of the day look.
  _dayShader = r->shader();
  _night = manager->NightEvent.Subscribe([this](bool night) { OnNight(night); });
  _listening = true;
  // A stage built while it is night starts in the night look.
  if (manager->IsNight()) OnNight(true);
}

void LightmappedMesh::OnNight(bool night) {
  // Both are looked up on each event, and nothing changes when either is gone.
  MeshRenderer* r = GetComponent<MeshRenderer>();
  LightmapManager* manager = app().GetInstance<LightmapManager>();
  if (!r || !manager) return;
  r->SetShader(night ? manager->NightShader() : _dayShader);
}

}  // namespace doz
