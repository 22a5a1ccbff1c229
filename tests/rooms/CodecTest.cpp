/*
 * Exercises the wire format at three levels: single values through ByteWriter and ByteReader,
 * whole messages through Encode and Decode, and user types through CustomTypes. Accepted input is
 * written and read back for comparison, while refused input is mostly built by hand, byte by byte,
 * and checked against the error text. The expected strings and byte offsets are therefore tied to
 * the layout, and a change to field order, tags or wording has to be carried over here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "rooms/Codec.h"
#include "rooms/Protocol.h"

namespace rooms {
namespace {

Value RoundTrip(const Value& v, std::string* error = nullptr) {
  Bytes b;
  {
    ByteWriter w(b);
    WriteValue(w, v);
  }
  // Default limits apply here, so a round trip also shows that the value fits within them.
  Limits limits;
  ByteReader r(b, limits);
  Value out = ReadValue(r);
  // Catches a writer that emits more than the reader consumes, which comparing the values alone
  // would miss.
  EXPECT_TRUE(r.AtEnd());
  if (error) *error = r.Error();
  return out;
}

TEST(ValueCodec, EveryKindRoundTrips) {
  const std::vector<Value> cases = {
      Value(),
      Value(int32_t{-123456}),
      Value(3.5f),
      Value(true),
      Value(std::string("héllo")),
      Value(Bytes{0, 1, 255}),
      Value(CustomValue{'V', Bytes(12, 7)}),
      Value(ValueArray{Value(1), Value(2.0f), Value("x"), Value(Bytes{9}), Value(CustomValue{'I', Bytes(8, 1)})}),
      Value(ValueArray{}),
  };
  for (const Value& v : cases) {
    std::string error;
    EXPECT_EQ(RoundTrip(v, &error), v) << KindName(v);
    EXPECT_EQ(error, "");
  }
}

TEST(ValueCodec, RefusesBadInputNamingTheFault) {
  Limits limits;
  limits.maxStringBytes = 4;
  limits.maxArrayItems = 2;
  // The first byte is the tag; strings and arrays follow it with a four-byte count, low byte
  // first. So {4, 5, 0, 0, 0, ...} announces 5 string bytes against a bound of 4. In the last case
  // the count 2 just meets the array bound, so the failure is the truncation.
  struct Case {
    Bytes bytes;
    std::string error;
  } cases[] = {
      {{1, 1, 2}, "message truncated"},  // int with 2 of 4 bytes
      {{4, 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'}, "string of 5 bytes over the bound of 4"},
      {{4, 3, 0, 0, 0, 'a'}, "message truncated"},  // length past the end
      {{7, 3, 0, 0, 0}, "array item count 3 over the bound of 2"},
      {{7, 1, 0, 0, 0, 7, 0, 0, 0, 0}, "array inside an array"},
      {{99}, "unknown value tag 99"},
      {{7, 2, 0, 0, 0, 1}, "message truncated"},  // count claims more than the bytes hold
  };
  for (auto& c : cases) {
    ByteReader r(c.bytes, limits);
    // The returned value is dropped because a fault is held by the reader, not by the result.
    ReadValue(r);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error(), c.error);
  }
}

TEST(Protocol, MessagesRoundTripFieldByField) {
  Message rpc{.kind = Kind::Rpc,
              .sender = 3,
              .viewId = 300001,
              .playerId = 2,
              .target = Target::Player,
              .name = "RpcDoor",
              .args = {Value(1), Value("open"), Value(ValueArray{Value(true)})}};
  Message joined{.kind = Kind::RoomJoined, .playerId = 2, .masterId = 1, .name = "room", .text = "Maze"};
  joined.players = {{1, "a", {{"score", Value(5)}}}, {2, "b", {}}};
  joined.options.isVisible = false;
  Message list{.kind = Kind::RoomList};
  list.rooms = {{"r1", 2, 6, true, true, false}, {"r2", 0, 6, false, true, true}};
  Limits limits;
  for (const Message& m : {rpc, joined, list}) {
    Message out;
    auto decoded = Decode(Encode(m), limits, out);
    ASSERT_TRUE(decoded) << decoded.Error();
    // Comparing encodings covers each field that is written, but a field Encode left out would
    // match on both sides; the direct checks below read some decoded fields themselves.
    EXPECT_EQ(Encode(out), Encode(m)) << KindName(m.kind);
  }
  Message out;
  ASSERT_TRUE(Decode(Encode(joined), limits, out));
  EXPECT_EQ(out.players[0].properties.at("score"), Value(5));
  EXPECT_FALSE(out.options.isVisible);
  ASSERT_TRUE(Decode(Encode(list), limits, out));
  EXPECT_EQ(out.rooms, list.rooms);
}

TEST(Protocol, RefusesTrailingBytesUnknownKindsTargetsAndOversize) {
  Limits limits;
  Message out;
  Bytes b = Encode(Message{.kind = Kind::Destroy, .viewId = 5});
  b.push_back(0);
  auto decoded = Decode(b, limits, out);
  EXPECT_FALSE(decoded);
  EXPECT_EQ(decoded.Error(), "Destroy: 1 trailing bytes");
  decoded = Decode(Bytes{200}, limits, out);
  EXPECT_FALSE(decoded);
  EXPECT_EQ(decoded.Error(), "unknown message kind 200");
  EXPECT_FALSE(Decode(Bytes{}, limits, out));
  Bytes rpc = Encode(Message{.kind = Kind::Rpc, .name = "x"});
  // The offset is fixed by the fields encoded before the target, so adding or resizing one of them
  // moves it.
  rpc[9] = 42;  // the target byte
  decoded = Decode(rpc, limits, out);
  EXPECT_FALSE(decoded);
  EXPECT_EQ(decoded.Error(), "Rpc: unknown call target 42");
  limits.maxMessageBytes = 8;
  // The name alone is 11 bytes, so the message exceeds 8 whatever the other fields take. Only the
  // end of the error is matched, which keeps the total size out of the test.
  decoded = Decode(Encode(Message{.kind = Kind::Rpc, .name = "RpcLongName"}), limits, out);
  EXPECT_FALSE(decoded);
  EXPECT_NE(decoded.Error().find("over the bound of 8"), std::string::npos);
}

TEST(CustomTypes, ValidatesCodesAndReadsInsideArrays) {
  CustomTypes types;
  ASSERT_TRUE(types.Register<int64_t>(
      'Q',
      [](const int64_t& v) {
        return Bytes(reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 8);
      },
      [](std::span<const uint8_t> b) -> std::optional<int64_t> {
        // The size check must precede the copy, which reads 8 bytes unconditionally; extra bytes
        // would be ignored.
        if (b.size() < 8) return std::nullopt;
        int64_t v;
        std::memcpy(&v, b.data(), 8);
        return v;
      }));
  EXPECT_FALSE(types.Register<int16_t>('Q', {}, {}));  // code taken
  // 2^40 does not fit in 32 bits, so a path that narrowed the value would fail the next check.
  Value v = types.Make<int64_t>(int64_t{1} << 40);
  EXPECT_EQ(types.Read<int64_t>(v), int64_t{1} << 40);
  EXPECT_TRUE(types.Validate(Value(ValueArray{v, Value(1)})));
  // Parentheses make three zero bytes, where braces would make one byte of value 3. The reader
  // needs 8 and returns nullopt, and the error surfaces although the value sits inside an array.
  auto valid = types.Validate(Value(ValueArray{Value(CustomValue{'Q', Bytes(3)})}));
  EXPECT_FALSE(valid);
  EXPECT_EQ(valid.Error(), "custom 'Q' of 3 bytes does not read");
  // The error prints the code as a number: 'Z' is 90 in ASCII.
  valid = types.Validate(Value(CustomValue{'Z', {}}));
  EXPECT_FALSE(valid);
  EXPECT_EQ(valid.Error(), "unknown custom type code 90");
}

}  // namespace
}  // namespace rooms
