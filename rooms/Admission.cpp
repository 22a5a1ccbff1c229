/*
 * Limits intake in two independent ways: Take spends tokens refilled by elapsed time, and
 * TakeShare thins calls by accumulating a fraction.
 */
#include "rooms/Admission.h"

#include <algorithm>

namespace rooms {

bool Admission::Take(RateBuckets& b, Channel channel, double now) const {
  // A clock reading before the last refill adds nothing rather than draining the buckets.
  double dt = std::max(0.0, now - b.lastRefill);
  b.lastRefill = now;
  b.tokens = std::min(_rates.messageBurst, b.tokens + dt * _rates.messagesPerSecond);
  b.stateTokens = std::min(_rates.stateBurst, b.stateTokens + dt * _rates.statesPerSecond);
  double& bucket = channel == Channel::Unreliable ? b.stateTokens : b.tokens;
  if (bucket < 1.0) return false;
  bucket -= 1.0;
  return true;
}

void Admission::SetShare(double share) {
  _share = std::clamp(share, 0.0, 1.0);
  if (_share >= 1) _carried = 0;
}

bool Admission::TakeShare() {
  // At 0.4 the sum runs 0.4, 0.8, 1.2: the third call passes and 0.2 carries over.
  _carried += _share;
  if (_carried < 1) return false;
  _carried -= 1;
  return true;
}

}  // namespace rooms
