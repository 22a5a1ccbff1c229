// Voice in the match: the push-to-talk key of a character (a human's and the
// Dozivaduv's) opens its player's voice to the room, the others hear it from
// where the character stands, and its speaker icon shows on every client
// while the key is held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/audio/AudioSource.h"
#include "engine/net/CallBounds.h"
#include "platform/VoiceSpeaker.h"
#include "platform/desktop/VoiceChat.h"
#include "player/PlayerStates.h"
#include "tests/dovedozoz/DovedozozFixture.h"

namespace doz::test {
namespace {

using desktop::kVoiceRate;
using desktop::VoiceChat;
using desktop::VoiceLink;

// A fifth of a second of a 300 Hz tone, as a microphone would record it.
std::vector<int16_t> Speech() {
  std::vector<int16_t> pcm(kVoiceRate / 5);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(6000 * std::sin(2 * std::numbers::pi * 300 * static_cast<double>(i) / kVoiceRate));
  return pcm;
}

class VoiceScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder opens the microphone on the key; here there is none to find.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    rig.Join({"monster", "ann", "bob"});
    monster = &rig.Spawn(Vec3(0));
    ann = rig.Human(1, Vec3(3, 0, 0));
    bob = rig.Human(2, Vec3(45, 0, 0));
    for (size_t i = 0; i < 3; ++i) links.push_back(VoiceChat::Attach(rig.A(i), true, false));
    // Every camera has come to its own character.
    rig.Tick(60);
  }

  VoiceChat& Chat(size_t i) { return *links[i].chat; }
  PlayerId Id(size_t i) { return net::RoomService::Of(rig.A(i)).LocalPlayerId(); }
  void Hold(size_t i, bool down) {
    if (down)
      rig.In(i).Touch().PressButton(KeyCode::T);
    else
      rig.In(i).Touch().ReleaseButton(KeyCode::T);
    rig.Tick(3);
  }
  // What client `viewer` hears of `speaker`'s character: the gain its voice chat plays it at.
  float HeardGain(size_t viewer, size_t speaker) {
    Chat(viewer).PlaceSpeakers(rig.A(viewer));
    return Chat(viewer).SpeakerGain(Id(speaker));
  }
  // The same from the scene: the speaker's character seen from the listener.
  float ExpectedGain(size_t viewer, const Component& character) {
    const VoiceSpeaker* s = rig.On<VoiceSpeaker>(viewer, character);
    const AudioListener* ears = rig.A(viewer).FindObjectOfType<AudioListener>();
    EXPECT_TRUE(s && ears);
    return s && ears ? s->GainAt(ears->transform().position()) : -1;
  }

  DovedozozRig rig;
  std::vector<VoiceLink> links;
  DovedozozController* monster = nullptr;
  PlayerController* ann = nullptr;
  PlayerController* bob = nullptr;
};

TEST_F(VoiceScenarioTest, AHumansPushToTalkIsHeardFromHisCharacterWithHisIconShown) {
  ASSERT_TRUE(ann && bob);
  EXPECT_FALSE(Chat(1).IsTransmitEnabled());
  Hold(1, true);
  EXPECT_TRUE(Chat(1).IsTransmitEnabled());
  EXPECT_TRUE(ann->States()->IsSpeakerIconShown());
  EXPECT_TRUE(rig.On<PlayerController>(0, *ann)->States()->IsSpeakerIconShown());
  EXPECT_TRUE(rig.On<PlayerController>(2, *ann)->States()->IsSpeakerIconShown());
  EXPECT_FALSE(rig.On<PlayerController>(0, *bob)->States()->IsSpeakerIconShown());

  auto speech = Speech();
  Chat(1).Transmit(speech);
  rig.Tick(2);
  // Every other client decodes all of it; the speaker hears nothing of himself.
  EXPECT_EQ(Chat(0).Buffered(Id(1)), speech.size());
  EXPECT_EQ(Chat(2).Buffered(Id(1)), speech.size());
  EXPECT_EQ(Chat(1).Buffered(Id(1)), 0u);
  EXPECT_TRUE(Chat(0).IsSpeaking(Id(1)));
  // Near his character (the monster's camera, a few metres off) he is loud;
  // from forty metres away he is not heard at all.
  float nearGain = HeardGain(0, 1);
  EXPECT_NEAR(nearGain, ExpectedGain(0, *ann), 1e-5f);
  EXPECT_GT(nearGain, 0.5f);
  EXPECT_EQ(HeardGain(2, 1), 0.0f);
  // Walking up to bob makes him heard there (carried by hand, faster than he could run).
  net::CallBounds::Of(rig.A(2)).Set("poseSlack", 1000);
  {
    App::CurrentScope scope(rig.A(1));
    ann->transform().SetPosition(Vec3(43, 0, 0));
  }
  rig.Tick(40);
  EXPECT_GT(HeardGain(2, 1), 0.5f);
  EXPECT_NEAR(HeardGain(2, 1), ExpectedGain(2, *ann), 1e-5f);

  // Released: silent, and the icon goes everywhere.
  Hold(1, false);
  EXPECT_FALSE(Chat(1).IsTransmitEnabled());
  EXPECT_FALSE(rig.On<PlayerController>(0, *ann)->States()->IsSpeakerIconShown());
  EXPECT_FALSE(rig.On<PlayerController>(2, *ann)->States()->IsSpeakerIconShown());
  size_t before = Chat(0).Buffered(Id(1));
  Chat(1).Transmit(speech);
  rig.Tick(2);
  EXPECT_EQ(Chat(0).Buffered(Id(1)), before);
  // Only his own client may show his icon: another's forged call changes nothing.
  {
    App::CurrentScope scope(rig.A(2));
    rig.On<PlayerController>(2, *ann)->View()->Command("RpcShowSpeakerIcon", net::RpcTarget::All, true);
  }
  rig.Tick(3);
  EXPECT_FALSE(rig.On<PlayerController>(0, *ann)->States()->IsSpeakerIconShown());
  EXPECT_FALSE(ann->States()->IsSpeakerIconShown());
}

TEST_F(VoiceScenarioTest, TheDozivaduvTalksTheSameWay) {
  ASSERT_TRUE(ann);
  Hold(0, true);
  EXPECT_TRUE(Chat(0).IsTransmitEnabled());
  EXPECT_TRUE(monster->States()->IsSpeakerIconShown());
  EXPECT_TRUE(rig.Copy(1)->States()->IsSpeakerIconShown());
  EXPECT_TRUE(rig.Copy(2)->States()->IsSpeakerIconShown());
  auto speech = Speech();
  Chat(0).Transmit(speech);
  rig.Tick(2);
  EXPECT_EQ(Chat(1).Buffered(Id(0)), speech.size());
  EXPECT_NEAR(HeardGain(1, 0), ExpectedGain(1, *monster), 1e-5f);
  EXPECT_GT(HeardGain(1, 0), 0.5f);
  EXPECT_EQ(HeardGain(2, 0), 0.0f);
  Hold(0, false);
  EXPECT_FALSE(Chat(0).IsTransmitEnabled());
  EXPECT_FALSE(rig.Copy(1)->States()->IsSpeakerIconShown());
  // Only its owner may show the monster's icon: a forged call changes nothing.
  {
    App::CurrentScope scope(rig.A(1));
    rig.Copy(1)->View()->Command("RpcShowSpeakerIcon", net::RpcTarget::All, true);
  }
  rig.Tick(3);
  EXPECT_FALSE(rig.Copy(2)->States()->IsSpeakerIconShown());
  EXPECT_FALSE(monster->States()->IsSpeakerIconShown());
}

}  // namespace
}  // namespace doz::test
