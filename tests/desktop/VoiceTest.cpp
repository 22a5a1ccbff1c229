// Voice: Opus frames made at one client, relayed by the room service to the
// others in the room and decoded there.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/Logger.h"
#include "platform/desktop/VoiceChat.h"
#include "platform/desktop/VoiceCodec.h"
#include "rooms/Client.h"
#include "rooms/Loopback.h"

namespace doz::desktop {
namespace {

// One second of a 440 Hz tone, as a microphone would record it.
std::vector<int16_t> Tone(int samples = kVoiceRate, float hz = 440) {
  std::vector<int16_t> pcm(static_cast<size_t>(samples));
  // The phase is computed from the index instead of being summed up step by step, so no rounding
  // error builds up over a long tone.
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kVoiceRate));
  return pcm;
}

// Root mean square, the measure of loudness here. The sum is a double because squares of 16-bit
// samples would soon overflow an int, and an empty span gives 0 instead of dividing by zero.
double Rms(std::span<const int16_t> s) {
  double sum = 0;
  for (int16_t v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// Counts sign changes between neighbouring samples, with zero taken as positive. A tone crosses
// twice a period, so one second of 440 Hz gives about 880.
int Crossings(std::span<const int16_t> s) {
  int n = 0;
  for (size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

// Cuts the recording into whole frames and encodes them in order with one new encoder, so each
// call starts a stream of its own. A tail shorter than a frame is left out, which is why the tests
// pass lengths that are multiples of kVoiceFrameSamples.
std::vector<std::vector<uint8_t>> EncodeAll(const std::vector<int16_t>& pcm) {
  auto enc = VoiceEncoder::Create();
  EXPECT_TRUE(enc) << enc.Error();
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + kVoiceFrameSamples <= pcm.size(); at += kVoiceFrameSamples) {
    auto p = (*enc)->Encode(std::span<const int16_t>(pcm.data() + at, kVoiceFrameSamples));
    EXPECT_TRUE(p) << p.Error();
    EXPECT_LE(p->size(), 2 + kMaxVoicePacket);
    packets.push_back(*p);
  }
  return packets;
}

TEST(VoiceCodecTest, ARecordedToneComesBackAsTheSameTone) {
  auto in = Tone();
  auto packets = EncodeAll(in);
  // One second makes 50 packets, so a frame lasts 20 ms.
  ASSERT_EQ(packets.size(), 50u);
  auto dec = VoiceDecoder::Create();
  ASSERT_TRUE(dec);
  std::vector<int16_t> out;
  for (auto& p : packets) {
    auto pcm = (*dec)->Decode(p);
    ASSERT_TRUE(pcm) << pcm.Error();
    out.insert(out.end(), pcm->begin(), pcm->end());
  }
  ASSERT_EQ(out.size(), in.size());
  // Past the codec's start-up, the loudness and the pitch are the input's.
  std::span<const int16_t> steady(out.data() + 4800, out.size() - 4800);
  // Opus is lossy, so the samples themselves cannot be compared; loudness within 30 percent and
  // the crossing count stand in for them.
  EXPECT_NEAR(Rms(steady), Rms(in), Rms(in) * 0.3);
  // Skipping 4800 samples leaves nine tenths of the second, so 880 * 0.9 = 792 crossings are
  // expected, give or take 40.
  EXPECT_NEAR(Crossings(steady), 880 * 0.9, 40);
}

TEST(VoiceCodecTest, LossIsConcealedReorderingIgnoredAndGarbageRefused) {
  auto packets = EncodeAll(Tone(kVoiceFrameSamples * 10));
  auto dec = VoiceDecoder::Create();
  ASSERT_TRUE(dec);
  ASSERT_EQ((*dec)->Decode(packets[0])->size(), size_t(kVoiceFrameSamples));
  // Packets 1 and 2 lost: packet 3 brings two concealed frames before its own.
  EXPECT_EQ((*dec)->Decode(packets[3])->size(), size_t(kVoiceFrameSamples) * 3);
  // Packet 2 arriving late is the past now.
  EXPECT_TRUE((*dec)->Decode(packets[2])->empty());
  EXPECT_TRUE((*dec)->Decode(packets[3])->empty());  // a duplicate
  // None of these may move the decoder's position: packets[4] must still give exactly one frame
  // afterwards, with nothing concealed and nothing taken as late.
  for (std::vector<uint8_t> bad :
       {std::vector<uint8_t>{4, 0}, std::vector<uint8_t>(600, 7), std::vector<uint8_t>{4, 0, 0xFF, 0xFF, 0xFF}}) {
    EXPECT_FALSE((*dec)->Decode(bad)) << bad.size();
  }
  // The stream goes on after the garbage.
  EXPECT_EQ((*dec)->Decode(packets[4])->size(), size_t(kVoiceFrameSamples));
  auto enc = VoiceEncoder::Create();
  // An input that is not exactly one frame long is refused, not padded.
  EXPECT_FALSE((*enc)->Encode(std::vector<int16_t>(100)));
}

// ------------------------------------------------------------ the relay

struct Listener : rooms::ClientListener {
  std::vector<std::pair<int32_t, rooms::Bytes>> voice;
  // Optional hook, run after the packet is recorded. Calling an empty std::function throws, hence
  // the test before the call.
  std::function<void(int32_t, const rooms::Bytes&)> onVoice;
  void OnVoice(int32_t sender, const rooms::Bytes& p) override {
    voice.emplace_back(sender, p);
    if (onVoice) onVoice(sender, p);
  }
};

// The listener is declared before the client that is given it, so it is built first and destroyed
// last.
struct Peer {
  Listener listener;
  rooms::Client client;
  // Not owned: Connect takes over the transport. A test uses this pointer to put raw messages on
  // the wire without going through SendVoice.
  rooms::ClientTransport* wire = nullptr;
  Peer() : client(rooms::ClientConfig{"test", "eu", {}, {}}, listener) {}
};

class VoiceRelayTest : public ::testing::Test {
 protected:
  // Adds a connected client to the room, which the first one to come creates and later ones join.
  // Pump follows each step so that the answers are handled before the next request. The returned
  // reference stays good when more peers join, because the vector holds pointers and only those
  // move.
  Peer& Join(const std::string& room) {
    peers.push_back(std::make_unique<Peer>());
    Peer& p = *peers.back();
    auto t = net.CreateTransport();
    p.wire = t.get();
    EXPECT_TRUE(p.client.Connect(std::move(t)));
    Pump();
    if (net.Server().MasterOf(room) < 0)
      EXPECT_TRUE(p.client.CreateRoom(room, {}));
    else
      EXPECT_TRUE(p.client.JoinRoom(room));
    Pump();
    EXPECT_TRUE(p.client.InRoom());
    return p;
  }
  // One round is not enough: a client may cause a message for a peer that was already serviced in
  // the same round, and a request needs its answer as well.
  void Pump() {
    for (int i = 0; i < 3; ++i)
      for (auto& p : peers) p->client.Service();
  }
  size_t LogCount(const std::string& part) const {
    size_t n = 0;
    for (auto& l : serverLog) n += l.find(part) != std::string::npos;
    return n;
  }

  // Must stay above net, whose log callback writes into it, and peers must stay below net, so that
  // the clients are gone before the network they use.
  std::vector<std::string> serverLog;
  rooms::LoopbackNetwork net{[this] {
    rooms::ServerConfig c;
    c.log = [this](rooms::LogLevel, std::string_view t) { serverLog.emplace_back(t); };
    return c;
  }()};
  std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(VoiceRelayTest, FramesReachTheOthersInTheRoomStampedWithTheSpeaker) {
  Peer& a = Join("r");
  Peer& b = Join("r");
  Peer& c = Join("other");
  auto packets = EncodeAll(Tone(kVoiceFrameSamples * 20));
  for (auto& p : packets) EXPECT_TRUE(a.client.SendVoice(p));
  Pump();
  ASSERT_EQ(b.listener.voice.size(), packets.size());
  EXPECT_EQ(b.listener.voice[0].first, a.client.LocalPlayerId());
  EXPECT_EQ(b.listener.voice[5].second, packets[5]);
  EXPECT_TRUE(a.listener.voice.empty());  // not back to the speaker
  EXPECT_TRUE(c.listener.voice.empty());  // not into another room
  // Outside a room, or over the bound, nothing is sent.
  EXPECT_FALSE(a.client.SendVoice(std::vector<uint8_t>(2000, 1)));
}

TEST_F(VoiceRelayTest, HostileVoiceIsDroppedAndTheRoomGoesOn) {
  Peer& a = Join("r");
  Peer& b = Join("r");
  Peer& c = Join("r");
  // Over the bound, on the reliable channel, and claiming to be player 3.
  a.wire->Send(rooms::Encode(rooms::Message{.kind = rooms::Kind::Voice, .payload = rooms::Bytes(2000, 9)}),
               rooms::Channel::Unreliable);
  a.wire->Send(rooms::Encode(rooms::Message{.kind = rooms::Kind::Voice, .payload = {1, 2, 3}}),
               rooms::Channel::Reliable);
  a.wire->Send(rooms::Encode(rooms::Message{.kind = rooms::Kind::Voice, .sender = 3, .payload = {4, 5, 6}}),
               rooms::Channel::Unreliable);
  Pump();
  EXPECT_EQ(LogCount("over the bound of 1024"), 1u);
  EXPECT_EQ(LogCount("voice goes on the unreliable channel"), 1u);
  ASSERT_EQ(b.listener.voice.size(), 1u);
  // The third message gets through, but under a's real id: the sender it claims is replaced on the
  // way.
  EXPECT_EQ(b.listener.voice[0].first, a.client.LocalPlayerId());
  EXPECT_EQ(c.listener.voice.size(), 1u);
  EXPECT_TRUE(a.client.InRoom());
}

TEST_F(VoiceRelayTest, PushToTalkAtOneClientIsHeardAtAnother) {
  Logger log("voice", false);
  Peer& a = Join("r");
  Peer& b = Join("r");
  // Encoded frames leave through this callback into a's client. The hearer gets none, since it
  // only receives.
  VoiceChat speaker(
      log, [&](std::span<const uint8_t> p) { return a.client.SendVoice(p); }, true, false);
  VoiceChat hearer(log, nullptr, true, false);
  // The hook keeps a reference to the local hearer, so no Pump may run after this test body ends.
  b.listener.onVoice = [&](int32_t who, const rooms::Bytes& p) { hearer.Receive(who, p); };

  auto recorded = Tone(kVoiceRate / 2);
  speaker.SetTransmitEnabled(true);
  speaker.Transmit(recorded);
  Pump();
  int32_t id = a.client.LocalPlayerId();
  // Half a second at 50 frames a second.
  EXPECT_EQ(b.listener.voice.size(), 25u);
  EXPECT_EQ(hearer.Buffered(id), recorded.size());
  EXPECT_TRUE(hearer.IsSpeaking(id));
  EXPECT_FALSE(hearer.IsSpeaking(id + 1));

  // Mixed at the speaker's gain under the voice volume.
  hearer.SetSpeakerGain(id, 0.5f);
  hearer.SetVolume(0.5f);
  std::vector<float> out(kVoiceRate / 4);
  hearer.MixInto(out);
  double peak = 0;
  for (float v : out) peak = std::max(peak, double(std::abs(v)));
  EXPECT_GT(peak, 0.02);
  // Gain 0.5 times volume 0.5 leaves a quarter of the tone's 0.244, about 0.061, and the factor
  // 1.5 allows for codec overshoot up to 0.092. With only one of the two applied the peak would be
  // near 0.122 and fail.
  EXPECT_LT(peak, 8000.0 / 32768 * 0.25 * 1.5);
  // Mixing uses up one buffered sample for each output sample, so half of the recording is left.
  EXPECT_EQ(hearer.Buffered(id), recorded.size() - out.size());

  // A bad packet from the room changes nothing for the stream.
  hearer.Receive(id, std::vector<uint8_t>{1});
  EXPECT_EQ(hearer.Buffered(id), recorded.size() - out.size());
}

}  // namespace
}  // namespace doz::desktop
