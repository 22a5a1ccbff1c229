// The packet framing of the WebSocket transport: what reads back, and what is refused.
#include <gtest/gtest.h>

#include "rooms/WebSocketFrame.h"

namespace rooms {
namespace {

TEST(WebSocketFrameTest, APacketReadsBackWithItsChannel) {
  for (Channel channel : {Channel::Reliable, Channel::Unreliable}) {
    Bytes out(3, 0xEE);  // headroom before the frame stays untouched
    FrameWebSocketPacket(out, Bytes{9, 8, 7}, channel);
    ASSERT_EQ(out.size(), 7u);
    auto packet = ReadWebSocketPacket(std::span<const uint8_t>(out).subspan(3));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->channel, channel);
    EXPECT_EQ(Bytes(packet->bytes.begin(), packet->bytes.end()), (Bytes{9, 8, 7}));
  }
}

TEST(WebSocketFrameTest, EmptyMessagesAndUnknownChannelsAreRefused) {
  const Bytes cases[] = {{}, {0}, {1}, {2, 5}, {0xFF, 1, 2}};
  for (const Bytes& message : cases) EXPECT_FALSE(ReadWebSocketPacket(message)) << message.size();
}

}  // namespace
}  // namespace rooms
