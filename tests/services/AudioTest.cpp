/*
 * Plays sounds through the services and reads the results from the mixer's decibel values, the
 * AudioSource components and the AudioSystem's list of played clips. AudioTest holds a client with
 * fixed frames of 0.02 s, so 50 ticks make one second, and MakeManager adds a mixer and an
 * AudioManager for the tests that need them. A SoundAction plays through a SoundPlayer, which in
 * turn drives an AudioSource. AmbienceTest adds three looping sources and the controller that
 * fades between them.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Widgets.h"
#include "services/AmbienceController.h"
#include "services/AudioManager.h"
#include "services/BeeperSound.h"
#include "services/ClickSound.h"
#include "services/Log.h"
#include "services/SoundAction.h"
#include "services/SoundPlayer.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

// Matches part of the text, at error level only. It searches everything captured so far, so an
// older line with the same text counts too.
bool HasError(App& app, const std::string& text) {
  for (auto& l : app.Log().Captured())
    if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
  return false;
}

class AudioTest : public ::testing::Test {
 protected:
  // The volumes are exposed before Configure because stored settings are applied to them by name;
  // StoredVolumesApplyAtStartUp reads the result without a tick in between. The distances 2 and 25
  // are the ones SoundPlayer's source is later checked for.
  AudioManager& MakeManager() {
    mixer = AudioMixer::Create();
    auto voice = mixer->AddGroup("Voice");
    auto sound = mixer->AddGroup("Sound");
    mixer->ExposeVolume("MasterVolume", *mixer->Master());
    mixer->ExposeVolume("VoiceVolume", *voice);
    mixer->ExposeVolume("SoundVolume", *sound);
    auto& m = app.CreateGameObject("AudioManager").AddComponent<AudioManager>();
    m.Configure(mixer, voice, sound);
    m.SetSoundDistances(2, 25);
    return m;
  }
  float Db(const char* p) {
    // A value no volume here can take: if the parameter is not exposed, the comparison in the
    // caller fails as well.
    float v = 1234;
    EXPECT_TRUE(mixer->GetFloat(p, v));
    return v;
  }
  AudioSystem& Audio() { return AudioSystem::Of(app); }

  test::TestClient client{{.name = "audio", .seed = 3, .fixedFrameTime = 0.02f}};
  // A reference into client, so it has to be declared after it.
  App& app = client.app();
  std::shared_ptr<AudioMixer> mixer;
};

// The level is 80 * (v - 1) dB with v held to 0..1: 0.25 gives -60, while 2 counts as 1 and gives
// 0, and -1 counts as 0 and gives -80.
TEST_F(AudioTest, GroupVolumeIsLinearInDecibels) {
  AudioManager& m = MakeManager();
  struct Case {
    float v, db;
  } cases[] = {{1, 0}, {0.5f, -40}, {0, -80}, {0.25f, -60}, {2, 0}, {-1, -80}};
  for (auto c : cases) {
    m.SetGroupVolume(AudioGroupName::Sound, c.v);
    EXPECT_NEAR(Db("SoundVolume"), c.db, 1e-4f) << c.v;
  }
  m.SetGroupVolume(AudioGroupName::Voice, 0.5f);
  EXPECT_NEAR(Db("VoiceVolume"), -40, 1e-4f);
  float master = Db("MasterVolume");
  m.SetGroupVolume(7, 0.0f);  // not a group: nothing changes
  EXPECT_EQ(Db("MasterVolume"), master);
  EXPECT_NEAR(Db("VoiceVolume"), -40, 1e-4f);

  // Unlike SetGroupVolume, this is checked to store the linear value as well as move the group: 80
  // * (0.75 - 1) is -20 dB.
  m.SetSoundVolume(0.75f);
  EXPECT_FLOAT_EQ(app.Store().GetFloat("SoundVolume"), 0.75f);
  EXPECT_NEAR(Db("SoundVolume"), -20, 1e-4f);
  EXPECT_FLOAT_EQ(m.SoundVolume(), 0.75f);
}

TEST_F(AudioTest, StoredVolumesApplyAtStartUp) {
  // The store has to be filled before MakeManager, as the manager takes its volumes from it while
  // being set up.
  app.Store().SetFloat("SoundVolume", 0.25f);
  ASSERT_TRUE(app.Store().Save());
  AudioManager& m = MakeManager();
  EXPECT_NEAR(Db("SoundVolume"), -60, 1e-4f);
  EXPECT_NEAR(Db("VoiceVolume"), 0, 1e-4f);  // default 1
  EXPECT_EQ(AudioManager::Instance(), &m);
}

TEST_F(AudioTest, ALaterDuplicateRemovesItself) {
  AudioManager& m = MakeManager();
  EXPECT_EQ(AudioManager::Instance(), &m);
  GameObject& second = app.CreateGameObject("AudioManager2");
  second.AddComponent<AudioManager>();
  app.Tick();
  EXPECT_EQ(AudioManager::Instance(), &m);
  EXPECT_EQ(app.Find("AudioManager2"), nullptr);
}

TEST_F(AudioTest, SoundPlayerSetsUpA3DSourceOnTheSoundGroup) {
  MakeManager();
  auto clip = AudioClip::Make("door", 1.0f);
  GameObject& go = app.CreateGameObject("door");
  auto& player = go.AddComponent<SoundPlayer>();
  player.SetVolume(0.5f);
  player.SetIsLoop(true);
  player.SetClip(clip);
  player.Play();
  // The player makes its source on a child object named "AudioSource", so moving the door moves
  // the sound, and the source can be moved apart from it as below.
  AudioSource& src = player.Source();
  EXPECT_EQ(src.gameObject().name(), "AudioSource");
  EXPECT_EQ(src.transform().parent(), &go.transform());
  EXPECT_TRUE(src.isPlaying());
  EXPECT_TRUE(src.loop());
  EXPECT_FLOAT_EQ(src.spatialBlend(), 1);
  EXPECT_EQ(src.rolloffMode(), AudioRolloffMode::Linear);
  EXPECT_FLOAT_EQ(src.minDistance(), 2);
  EXPECT_FLOAT_EQ(src.maxDistance(), 25);
  ASSERT_EQ(Audio().Played().size(), 1u);
  EXPECT_EQ(Audio().Played()[0].group, "Sound");
  EXPECT_TRUE(Audio().Played()[0].is3D);
  // Linear roll-off: full at the minimum distance, half way, silent at the maximum.
  src.transform().SetPosition({0, 0, 13.5f});
  // The gain is (25 - 13.5) / (25 - 2) = 0.5 from the distance, times the player's volume of 0.5,
  // which makes 0.25.
  EXPECT_NEAR(src.EffectiveGain({0, 0, 0}), 0.25f, 1e-4f);
  src.transform().SetPosition({0, 0, 30});
  EXPECT_NEAR(src.EffectiveGain({0, 0, 0}), 0, 1e-5f);
}

TEST_F(AudioTest, APlayerSourceMadeForItselfNeverStartsOnItsOwn) {
  GameObject& go = app.CreateGameObject("door");
  auto& idle = go.AddComponent<SoundPlayer>();
  idle.SetClip(AudioClip::Make("creak", 5));  // configured, not asked to play
  GameObject& other = app.CreateGameObject("gate");
  auto& stopped = other.AddComponent<SoundPlayer>();
  stopped.SetClip(AudioClip::Make("clang", 5));
  stopped.Play();
  stopped.Stop();
  // A source left to start by itself would do so in these ticks, raising "creak" to 1 and "clang"
  // to 2.
  for (int i = 0; i < 3; ++i) app.Tick();
  EXPECT_EQ(Audio().CountPlayed("creak"), 0);
  EXPECT_FALSE(idle.Source().isPlaying());
  EXPECT_EQ(Audio().CountPlayed("clang"), 1);
  EXPECT_FALSE(stopped.Source().isPlaying());
}

TEST_F(AudioTest, InitOnAPlayOnAwakePlayerOnlyLogs) {
  GameObject& go = app.CreateGameObject("Radio");
  auto& player = go.AddComponent<SoundPlayer>();
  player.SetPlayOnAwake(true);
  player.SetClip(AudioClip::Make("song", 3));
  // Init is refused for a player that starts by itself: it logs an error, and the player keeps its
  // own clip "song".
  player.Init(AudioClip::Make("other", 1), 1, 1, true);
  EXPECT_TRUE(HasError(app, "Trying to Init custom player Radio that is set to PlayOnAwake."));
  EXPECT_FALSE(player.IsInit());
  app.Tick();  // starts: plays its own clip
  EXPECT_EQ(Audio().CountPlayed("song"), 1);
  EXPECT_EQ(Audio().CountPlayed("other"), 0);
}

TEST_F(AudioTest, QuickPlaysOfARandomActionLeaveOnlyTheSecondClip) {
  GameObject& go = app.CreateGameObject("zombie");
  auto& action = go.AddComponent<SoundAction>();
  action.SetPlayType(SoundPlayType::PlayRandom);
  action.SetClips({AudioClip::Make("growl1", 2), AudioClip::Make("growl2", 2), AudioClip::Make("growl3", 2)});
  action.Play();
  action.Play();
  SoundPlayer* player = action.GenericPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->gameObject().name(), "SoundPlayer");
  // Both plays went through one generic player and one source, so the second clip replaced the
  // first instead of sounding over it.
  EXPECT_EQ(go.GetComponentsInChildren<AudioSource>().size(), 1u);
  EXPECT_EQ(player->Source().clip(), action.ActiveClip());
  EXPECT_TRUE(player->Source().isPlaying());
  // Played() is a history of starts, not of what sounds now, hence two entries for one source. As
  // the choice is random, the clips are compared with ActiveClip() rather than with a name.
  EXPECT_EQ(Audio().Played().size(), 2u);
  EXPECT_EQ(Audio().Played().back().clip, action.ActiveClip()->name);
}

TEST_F(AudioTest, StopActionStopsItsCustomPlayerOrOnlyLogs) {
  GameObject& go = app.CreateGameObject("vent");
  auto& player = go.AddComponent<SoundPlayer>();
  player.SetClip(AudioClip::Make("steam", 5));
  player.Play();
  auto& stop = go.AddComponent<SoundAction>();
  stop.SetPlayType(SoundPlayType::Stop);
  // A stop action does not look for a player on its own object: the steam keeps playing until
  // SetCustomPlayer names the player to stop.
  stop.Play();
  EXPECT_TRUE(HasError(app, "PlayType STOP but no custom player set."));
  EXPECT_TRUE(player.Source().isPlaying());
  stop.SetCustomPlayer(&player);
  stop.Play();
  EXPECT_FALSE(player.Source().isPlaying());
}

TEST_F(AudioTest, BeeperTicksThenBeepsThenStaysSilent) {
  GameObject& go = app.CreateGameObject("lift");
  auto& tick = go.AddComponent<SoundAction>();
  tick.SetClips({AudioClip::Make("tick", 0.1f)});
  auto& beep = go.AddComponent<SoundAction>();
  beep.SetClips({AudioClip::Make("beep", 0.1f)});
  auto& beeper = go.AddComponent<BeeperSound>();
  beeper.SetSounds(&tick, &beep);
  beeper.Enable(7.2f);
  std::vector<std::pair<std::string, int>> heard;
  size_t seen = 0;
  // The timer starts between whole seconds, and the first sound comes as it reaches 7; from 5 down
  // the beep takes over from the tick. The loop runs on to -2 to show that nothing follows the
  // beep at 0.
  for (float t = 7.2f; t > -2.0f; t -= 0.05f) {
    beeper.UpdateTimer(t);
    // seen carries over between steps, so each new entry is paired with the timer value that
    // caused it. At a crossing, ceil gives the second just reached: 6.98 counts as 7.
    for (; seen < Audio().Played().size(); ++seen)
      heard.emplace_back(Audio().Played()[seen].clip, static_cast<int>(std::ceil(t)));
  }
  std::vector<std::pair<std::string, int>> expected = {{"tick", 7}, {"tick", 6}, {"beep", 5}, {"beep", 4},
                                                       {"beep", 3}, {"beep", 2}, {"beep", 1}, {"beep", 0}};
  EXPECT_EQ(heard, expected);
  EXPECT_FALSE(beeper.IsActive());
}

class AmbienceTest : public AudioTest {
 protected:
  AmbienceTest() {
    // The volume given here is the full level the controller fades back up to, so it has to be set
    // before the controller takes over and silences night and chase.
    auto loop = [&](const char* name, float volume) {
      auto& s = app.CreateGameObject(name).AddComponent<AudioSource>();
      s.SetClip(AudioClip::Make(name, 30));
      s.SetLoop(true);
      s.SetVolume(volume);
      return &s;
    };
    day = loop("day", 0.8f);
    night = loop("night", 0.6f);
    chase = loop("chase", 1.0f);
    amb = &app.CreateGameObject("Ambience").AddComponent<AmbienceController>();
    amb->SetSources(day, night, chase);
    // Starts the controller, which leaves day at its full 0.8 and sets the other two to 0.
    app.Tick();
  }
  AudioSource *day, *night, *chase;
  AmbienceController* amb;
};

TEST_F(AmbienceTest, StartsOnDayAndFadesInTwoSeconds) {
  EXPECT_EQ(AmbienceController::Instance(), amb);
  EXPECT_FLOAT_EQ(day->volume(), 0.8f);
  EXPECT_FLOAT_EQ(night->volume(), 0);
  EXPECT_FLOAT_EQ(chase->volume(), 0);
  amb->SwitchAmbience(AmbienceType::NIGHT);
  for (int i = 0; i < 50; ++i) app.Tick();  // 1 s of 2
  // Half way through the fade, night has climbed to half of 0.6 and day has dropped to half of
  // 0.8. One frame moves a fade by 1%, which the tolerance covers.
  EXPECT_NEAR(night->volume(), 0.3f, 0.02f);
  EXPECT_NEAR(day->volume(), 0.4f, 0.02f);
  // Another 1.2 s, past the end of the fade, so the end state is checked and not the last step.
  for (int i = 0; i < 60; ++i) app.Tick();
  EXPECT_FALSE(amb->IsFading());
  EXPECT_NEAR(night->volume(), 0.6f, 0.01f);
  EXPECT_NEAR(day->volume(), 0.0f, 0.01f);
}

TEST_F(AmbienceTest, SwitchHalfwayStartsANewFadeFromTheVolumesReached) {
  amb->SwitchAmbience(AmbienceType::NIGHT);
  for (int i = 0; i < 50; ++i) app.Tick();
  float dayMid = day->volume(), nightMid = night->volume();
  amb->SwitchAmbience(AmbienceType::CHASE);
  // The new fade starts from the volumes the sources have now, not from their full levels, so
  // nothing jumps: night goes on from about 0.3 and is near 0.15 half way.
  EXPECT_FLOAT_EQ(amb->dayVolume, dayMid);
  EXPECT_FLOAT_EQ(amb->nightVolume, nightMid);
  EXPECT_FLOAT_EQ(amb->timeElapsed, 0.02f);  // the first step ran at once
  for (int i = 0; i < 50; ++i) app.Tick();   // half of the new fade
  EXPECT_NEAR(chase->volume(), 0.5f, 0.02f);
  EXPECT_NEAR(night->volume(), nightMid / 2, 0.02f);
  EXPECT_NEAR(day->volume(), dayMid / 2, 0.02f);
  for (int i = 0; i < 60; ++i) app.Tick();
  EXPECT_NEAR(chase->volume(), 1.0f, 0.02f);
  EXPECT_NEAR(night->volume(), 0, 0.01f);
}

TEST_F(AmbienceTest, KeysOneTwoThreeSwitch) {
  // The key is not released during the 120 ticks. If holding it began a new fade in every frame,
  // each tick would cover only 1% of what remains and chase would stand near 0.70 instead of 1.
  Input::Of(app).SetKey(KeyCode::Alpha3, true);
  for (int i = 0; i < 120; ++i) app.Tick();
  EXPECT_NEAR(chase->volume(), 1.0f, 0.02f);
  EXPECT_NEAR(day->volume(), 0, 0.01f);
}

TEST_F(AudioTest, TheEarsAreWhereTheActiveEnabledListenerIs) {
  AudioSystem& audio = AudioSystem::Of(app);
  // With no listener to hear through, the position falls back to the origin; the same holds below
  // whenever the last one is disabled or inactive.
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(0));
  GameObject& head = app.CreateGameObject("head");
  head.transform().SetPosition({1, 2, 3});
  head.SetActive(false);
  auto& ears = head.AddComponent<AudioListener>();
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(0));  // asleep on an inactive object
  head.SetActive(true);
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(1, 2, 3));
  head.transform().SetPosition({4, 5, 6});
  // No tick lies between the move and this check: the position is read from the listener's
  // transform when asked for.
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(4, 5, 6));
  ears.SetEnabled(false);
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(0));
  ears.SetEnabled(true);
  // A second one: the first in the scene hears, as a search of it finds.
  GameObject& other = app.CreateGameObject("other");
  other.transform().SetPosition({7, 8, 9});
  other.AddComponent<AudioListener>();
  EXPECT_EQ(audio.ListenerPosition(), app.FindObjectOfType<AudioListener>()->transform().position());
  app.Destroy(head);
  // The destroyed listener is out of the scene after this tick, and the second one takes over
  // without being told.
  app.Tick();
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(7, 8, 9));
  other.SetActive(false);
  EXPECT_EQ(audio.ListenerPosition(), glm::vec3(0));
}

TEST_F(AudioTest, ClickSoundPlaysA2DClickWhileEnabled) {
  GameObject& go = app.CreateGameObject("Play");
  auto& button = go.AddComponent<Button>();
  // ClickSound is given no button; it reacts to the one on its own object, which is why the Button
  // is added first.
  auto& click = go.AddComponent<ClickSound>();
  click.SetClickSound(AudioClip::Make("click", 0.1f));
  button.Click();
  button.Click();
  EXPECT_EQ(Audio().CountPlayed("click"), 2);
  EXPECT_FALSE(Audio().Played().back().is3D);
  EXPECT_EQ(Audio().Played().back().object, "AudioSource");
  ASSERT_NE(go.transform().Find("sound player"), nullptr);
  // A disabled ClickSound ignores the button, so the third click leaves the count at 2.
  click.SetEnabled(false);
  button.Click();
  EXPECT_EQ(Audio().CountPlayed("click"), 2);
}

TEST_F(AudioTest, LogAppendsLinesAndShowsThem) {
  GameObject& go = app.CreateGameObject("Log");
  auto& text = go.AddComponent<Text>();
  auto& log = go.AddComponent<Log>();
  log.SetTarget(&text, &go);
  go.AddComponent<FpsCounter>();
  Log::Instance()->Add("hello");
  // Each line is added with a newline in front, so the text begins with one.
  EXPECT_EQ(text.text(), "\nhello");
  // Fifty frames of 0.02 s make one second, in which the counter adds a single line: 50 frames in
  // 1 s.
  for (int i = 0; i < 50; ++i) app.Tick();
  EXPECT_EQ(text.text(), "\nhello\nFPS: 50");
}

}  // namespace
}  // namespace doz
