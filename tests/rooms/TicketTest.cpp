// The keyed hashes against published test vectors, and redirect tickets:
// taken once, by the client, node, operation and room they were made for.
#include <gtest/gtest.h>

#include "rooms/Hmac.h"
#include "rooms/Ticket.h"

namespace rooms {
namespace {

std::span<const uint8_t> B(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Hmac, Sha256AndHmacMatchThePublishedVectors) {
  EXPECT_EQ(ToHex(Sha256Of(B(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(ToHex(Sha256Of(B("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ToHex(Sha256Of(B("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million 'a's, fed in uneven pieces: the buffering across calls.
  Sha256 h;
  std::string chunk(997, 'a');
  size_t left = 1000000;
  while (left > 0) {
    size_t n = std::min(left, chunk.size());
    h.Update(std::string_view(chunk).substr(0, n));
    left -= n;
  }
  EXPECT_EQ(ToHex(h.Final()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // RFC 4231, cases 1, 2 and 6 (a key longer than the block).
  EXPECT_EQ(ToHex(HmacSha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(ToHex(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(ToHex(HmacSha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  EXPECT_TRUE(EqualInConstantTime(B("same"), B("same")));
  EXPECT_FALSE(EqualInConstantTime(B("same"), B("sane")));
  EXPECT_FALSE(EqualInConstantTime(B("same"), B("sam")));
}

TEST(Ticket, TakenOnceByItsClientForItsNodeOperationAndRoomWithinItsLifetime) {
  const std::string secret = "a shared secret of the service";
  TicketBook a(secret, "node-a", 10), b(secret, "node-b", 10);
  const Bytes alice(16, 1), mallory(16, 2);
  const double now = 1'700'000'000;
  auto ticket = a.Issue(Kind::JoinRoom, "node-b", "QxWvKrPm", alice, now);
  ASSERT_TRUE(ticket) << ticket.Error();
  EXPECT_EQ(ticket->size(), TicketBook::kBytes);
  // Neither the room's name nor the client's key is in the ticket.
  EXPECT_EQ(std::search(ticket->begin(), ticket->end(), "QxWvKrPm", "QxWvKrPm" + 8), ticket->end());

  struct Case {
    const char* what;
    TicketBook* book;
    Kind operation;
    std::string room;
    Bytes client;
    double at;
    const char* error;  // null: taken
  };
  Bytes forged = *ticket;
  forged[40] ^= 1;
  const Case cases[] = {
      {"another node takes it", &a, Kind::JoinRoom, "QxWvKrPm", alice, now + 1, "for another node"},
      {"another client", &b, Kind::JoinRoom, "QxWvKrPm", mallory, now + 1, "for another client"},
      {"another room", &b, Kind::JoinRoom, "QxWvKrPn", alice, now + 1, "for another room"},
      {"another operation", &b, Kind::CreateRoom, "QxWvKrPm", alice, now + 1, "for another operation"},
      {"too late", &b, Kind::JoinRoom, "QxWvKrPm", alice, now + 11, "expired"},
      {"its own", &b, Kind::JoinRoom, "QxWvKrPm", alice, now + 1, nullptr},
      {"once more", &b, Kind::JoinRoom, "QxWvKrPm", alice, now + 2, "already used"},
  };
  for (const Case& c : cases) {
    auto taken = c.book->Redeem(*ticket, c.operation, c.room, c.client, c.at);
    if (!c.error) {
      EXPECT_TRUE(taken) << c.what << ": " << taken.Error();
    } else {
      ASSERT_FALSE(taken) << c.what;
      EXPECT_NE(taken.Error().find(c.error), std::string::npos) << c.what << ": " << taken.Error();
    }
  }
  auto refused = b.Redeem(forged, Kind::JoinRoom, "QxWvKrPm", alice, now + 1);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.Error().find("forged"), std::string::npos);
  EXPECT_FALSE(b.Redeem(Bytes(5, 0), Kind::JoinRoom, "QxWvKrPm", alice, now));
  // A book with another secret takes nothing of this one's.
  TicketBook stranger("another secret", "node-b", 10);
  auto second = a.Issue(Kind::JoinRoom, "node-b", "room", alice, now);
  EXPECT_FALSE(stranger.Redeem(*second, Kind::JoinRoom, "room", alice, now));
  // A client without a key of its own gets no ticket.
  EXPECT_FALSE(a.Issue(Kind::JoinRoom, "node-b", "room", Bytes{}, now));
}

}  // namespace
}  // namespace rooms
