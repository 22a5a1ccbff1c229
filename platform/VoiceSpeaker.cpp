/*
 * Finds the player behind a voice and computes how loud a listener hears it.
 */
#include "platform/VoiceSpeaker.h"

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"

namespace doz {

PlayerId VoiceSpeaker::SpeakerId() const {
  auto* view = GetComponent<net::ReplicatedView>();
  return view ? view->OwnerId() : kNoPlayer;
}

float VoiceSpeaker::GainAt(Vec3 listener) const {
  float d = glm::length(transform().position() - listener);
  if (d <= minDistance) return 1;
  if (d >= maxDistance) return 0;
  // With the default distances, 10.5 metres gives 1 - 9.5 / 19 = 0.5.
  return 1 - (d - minDistance) / (maxDistance - minDistance);
}

}  // namespace doz
