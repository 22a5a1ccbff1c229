#pragma once
// Where a player's voice comes from in the world. The character carries one,
// so the others hear its player from there: at full loudness up close,
// fading with distance, gone past the far distance. The voice back-end reads
// these; game code only places them.
#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class VoiceSpeaker : public Cloneable<VoiceSpeaker> {
 public:
  // Full loudness within the near distance, silent from the far one (metres).
  float minDistance = 1;
  float maxDistance = 20;

  // The speaking player: the owner of the object's replicated view; kNoPlayer without one.
  PlayerId SpeakerId() const;
  // The loudness heard at `listener`, 0..1: linear between the two distances.
  float GainAt(Vec3 listener) const;
};

}  // namespace doz
