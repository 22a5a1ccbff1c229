#pragma once
// What the node takes in: each client's rate (reliable operations and calls,
// and state streams, each a token bucket with a burst allowance) and the
// node's busy share (the part of its players' calls, states and voice a node
// behind its input takes in, spread evenly over them). The server core asks
// before it decodes a message; the transport sets the share.
#include "rooms/Protocol.h"

namespace rooms {

struct AdmissionRates {
  double messagesPerSecond = 300, messageBurst = 1200;
  double statesPerSecond = 2000, stateBurst = 4000;
};

// One client's buckets; a new one starts full.
struct RateBuckets {
  double tokens = 0, stateTokens = 0, lastRefill = 0;
};

class Admission {
 public:
  explicit Admission(AdmissionRates rates) : _rates(rates) {}

  RateBuckets Full(double now) const { return RateBuckets{_rates.messageBurst, _rates.stateBurst, now}; }
  // Refills by the time passed and takes one token of the channel's bucket; false when it is empty.
  bool Take(RateBuckets& b, Channel channel, double now) const;
  // The bound a refused message broke, for the line and the notice.
  double RateOf(Channel channel) const {
    return channel == Channel::Unreliable ? _rates.statesPerSecond : _rates.messagesPerSecond;
  }

  // The share taken in, 0 to 1 (1: all, the default).
  void SetShare(double share);
  double Share() const { return _share; }
  // Whether the next call, state or voice frame is taken in at the share: at
  // 0.25 exactly one in four, evenly, not at random.
  bool TakeShare();

 private:
  AdmissionRates _rates;
  double _share = 1, _carried = 0;  // the fraction carried between calls
};

}  // namespace rooms
