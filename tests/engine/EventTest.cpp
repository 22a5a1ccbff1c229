/*
 * Checks which handlers run when subscriptions are dropped or added in the middle of a raise, and
 * that a subscription may outlive its event.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/Event.h"

namespace doz {
namespace {

TEST(Event, SubscriptionsAreRaiiAndSafeToDropDuringARaise) {
  Event<int> ev;
  std::vector<std::string> seen;
  std::optional<Subscription> a, b, c;
  a = ev.Subscribe([&](int v) {
    seen.push_back("a" + std::to_string(v));
    a.reset();  // itself
    b.reset();  // another, later in the list
  });
  b = ev.Subscribe([&](int v) { seen.push_back("b" + std::to_string(v)); });
  c = ev.Subscribe([&](int v) {
    seen.push_back("c" + std::to_string(v));
    // Added during a raise: called from the next raise on.
    ev.SubscribeForever([&](int w) { seen.push_back("d" + std::to_string(w)); });
  });
  // a drops b before b's turn, so b stays silent, while c still gets its call.
  ev.Raise(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "c1"}));
  seen.clear();
  c.reset();
  // With c reset, only the handler that c added is left to answer.
  ev.Raise(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"d2"}));
  EXPECT_EQ(ev.HandlerCount(), 1u);
}

TEST(Event, ASubscriptionOutlivingItsEventIsHarmless) {
  Subscription s;
  {
    Event<> ev;
    s = ev.Subscribe([] {});
    EXPECT_TRUE(s.Active());
  }
  EXPECT_FALSE(s.Active());
  s.Reset();
}

}  // namespace
}  // namespace doz
