// The way back to a held seat as the device keeps it: the kept form reads
// back as it was written and refuses what is not its own, a ticket past its
// grace or that does not read is forgotten, and a return spends it.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "session/RejoinOffer.h"

namespace doz {
namespace {

rooms::RejoinTicket Ticket() {
  rooms::RejoinTicket t;
  t.host = "10.0.0.7";
  t.port = 7777;
  t.room = "A room's name with spaces | and bars";
  t.playerId = 3;
  t.token = {0x00, 0x9f, 0xff, 0x10, 0x42};
  t.clientKey = {0xde, 0xad};
  t.graceSeconds = 60;
  return t;
}

double Now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

TEST(RejoinOffer, TheKeptFormReadsBackAsItWasWritten) {
  rooms::RejoinTicket t = Ticket();
  auto back = RejoinOffer::Decode(RejoinOffer::Encode(t, 1234.5));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first.host, t.host);
  EXPECT_EQ(back->first.port, t.port);
  EXPECT_EQ(back->first.room, t.room);
  EXPECT_EQ(back->first.playerId, t.playerId);
  EXPECT_EQ(back->first.token, t.token);
  EXPECT_EQ(back->first.clientKey, t.clientKey);
  EXPECT_DOUBLE_EQ(back->first.graceSeconds, 60);
  EXPECT_NEAR(back->second, 1234.5, 1e-3);
}

TEST(RejoinOffer, WhatIsNotItsOwnFormIsRefused) {
  std::string good = RejoinOffer::Encode(Ticket(), 99);
  for (const std::string& bad :
       {std::string(), std::string("1"), std::string("2") + good.substr(1), good + " 7",
        std::string("1 zz 7777 61 3 0042 dead 60 99"), std::string("1 61 70000 61 3 00 de 60 99"),
        std::string("1 61 7777 61 0 00 de 60 99"), std::string("1 61 7777 61 3  de 60 99"),
        std::string("1 61 7777 61 3 00 de -5 99"), std::string("1 61 7777 61 3 00 de 60 x")})
    EXPECT_FALSE(RejoinOffer::Decode(bad)) << bad;
}

TEST(RejoinOffer, OnlyATicketWithinItsGraceIsOfferedAndAReturnSpendsIt) {
  App app(AppConfig{.name = "rejoin", .seed = 1});
  KeyValueStore& store = app.Store();
  EXPECT_FALSE(RejoinOffer::Pending(app));
  // Past its grace: forgotten.
  store.SetString(RejoinOffer::StoreKey, RejoinOffer::Encode(Ticket(), Now() - 1));
  EXPECT_FALSE(RejoinOffer::Pending(app));
  EXPECT_FALSE(store.HasKey(RejoinOffer::StoreKey));
  // Not readable: forgotten with a line that does not show it.
  store.SetString(RejoinOffer::StoreKey, "1 garbage secret-token");
  EXPECT_FALSE(RejoinOffer::Pending(app));
  EXPECT_FALSE(store.HasKey(RejoinOffer::StoreKey));
  EXPECT_TRUE(app.Log().Contains("does not read"));
  EXPECT_FALSE(app.Log().Contains("secret-token"));
  // Within it: offered until the return, which spends it whatever comes of it.
  store.SetString(RejoinOffer::StoreKey, RejoinOffer::Encode(Ticket(), Now() + 30));
  auto pending = RejoinOffer::Pending(app);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->playerId, 3);
  RejoinOffer::Return(app);
  EXPECT_FALSE(store.HasKey(RejoinOffer::StoreKey));
  EXPECT_FALSE(RejoinOffer::Pending(app));
  // The token itself is never written to the log.
  EXPECT_FALSE(app.Log().Contains("009fff1042"));
}

}  // namespace
}  // namespace doz
