// What the node takes in, alone: each client's token buckets and the node's busy share.
#include <gtest/gtest.h>

#include <algorithm>

#include "rooms/Admission.h"

namespace rooms {
namespace {

TEST(Admission, EachChannelsBucketGivesItsBurstThenItsRateAndRefillsOnlyToTheBurst) {
  Admission admission(
      AdmissionRates{.messagesPerSecond = 10, .messageBurst = 20, .statesPerSecond = 100, .stateBurst = 5});
  struct Case {
    Channel channel;
    int burst;
    double rate;
  } cases[] = {{Channel::Reliable, 20, 10}, {Channel::Unreliable, 5, 100}};
  for (const Case& c : cases) {
    RateBuckets b = admission.Full(0);
    int taken = 0;
    while (admission.Take(b, c.channel, 0)) ++taken;
    EXPECT_EQ(taken, c.burst);
    // One second later: the rate's worth, never more than the burst.
    taken = 0;
    while (admission.Take(b, c.channel, 1)) ++taken;
    EXPECT_EQ(taken, std::min<int>(c.burst, static_cast<int>(c.rate)));
    // A long silence refills to the burst, no further; a clock that goes back refills nothing.
    taken = 0;
    while (admission.Take(b, c.channel, 1000)) ++taken;
    EXPECT_EQ(taken, c.burst);
    EXPECT_FALSE(admission.Take(b, c.channel, 999));
    EXPECT_EQ(admission.RateOf(c.channel), c.rate);
  }
  // The channels do not share a bucket.
  RateBuckets b = admission.Full(0);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(admission.Take(b, Channel::Reliable, 0));
  EXPECT_FALSE(admission.Take(b, Channel::Reliable, 0));
  EXPECT_TRUE(admission.Take(b, Channel::Unreliable, 0));
}

TEST(Admission, TheBusyShareTakesInExactlyItsPartEvenlyAndAllAgainAtOne) {
  Admission admission(AdmissionRates{});
  EXPECT_EQ(admission.Share(), 1);
  for (double share : {0.0, 0.25, 0.5, 0.9}) {
    admission.SetShare(share);
    int taken = 0, longestGap = 0, gap = 0;
    for (int i = 0; i < 1000; ++i) {
      if (admission.TakeShare()) {
        ++taken;
        gap = 0;
      } else {
        longestGap = std::max(longestGap, ++gap);
      }
    }
    EXPECT_NEAR(taken, 1000 * share, 1) << share;
    // Evenly: never a run of refusals longer than the share implies.
    if (share > 0) {
      EXPECT_LE(longestGap, static_cast<int>(1 / share)) << share;
    }
  }
  admission.SetShare(7);  // clamped
  EXPECT_EQ(admission.Share(), 1);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(admission.TakeShare());
  admission.SetShare(-1);
  EXPECT_EQ(admission.Share(), 0);
  EXPECT_FALSE(admission.TakeShare());
}

}  // namespace
}  // namespace rooms
