// Sound as it reaches the speakers: SDL's disk audio driver writes the mixed
// output to a file instead of a sound card, and each case reads that file
// back (stereo floats) and measures it window by window (peak and RMS per
// channel). The game runs at the wall clock's pace so the file's time is the
// game's time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "content/HumanTemplate.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/TempDirectory.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "engine/physics/BoxCollider.h"
#include "platform/desktop/DesktopAudio.h"
#include "platform/desktop/SoundBank.h"
#include "player/FootstepController.h"
#include "player/FootstepSurface.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "services/AudioManager.h"
#include "tests/player/PlayerFixture.h"

namespace doz::testing {
namespace {

namespace fs = std::filesystem;

// What the disk driver wrote: interleaved left/right floats.
struct Recording {
  int rate = 48000;
  std::vector<float> left, right;

  struct Window {
    float peakL = 0, peakR = 0, rmsL = 0, rmsR = 0;
  };
  // Windows of `seconds` from the start of the file.
  std::vector<Window> Windows(float seconds) const {
    std::vector<Window> out;
    size_t n = std::max<size_t>(1, static_cast<size_t>(seconds * static_cast<float>(rate)));
    for (size_t at = 0; at + n <= left.size(); at += n) {
      Window w;
      double sl = 0, sr = 0;
      for (size_t i = at; i < at + n; ++i) {
        w.peakL = std::max(w.peakL, std::abs(left[i]));
        w.peakR = std::max(w.peakR, std::abs(right[i]));
        sl += left[i] * left[i];
        sr += right[i] * right[i];
      }
      w.rmsL = static_cast<float>(std::sqrt(sl / static_cast<double>(n)));
      w.rmsR = static_cast<float>(std::sqrt(sr / static_cast<double>(n)));
      out.push_back(w);
    }
    return out;
  }
  // RMS of both channels over the loud windows (those above a tenth of the loudest).
  float LoudRms(bool leftChannel) const {
    auto w = Windows(0.02f);
    float top = 0;
    for (auto& x : w) top = std::max({top, x.rmsL, x.rmsR});
    double sum = 0;
    int count = 0;
    for (auto& x : w)
      if (std::max(x.rmsL, x.rmsR) > top * 0.1f) sum += leftChannel ? x.rmsL : x.rmsR, ++count;
    return count ? static_cast<float>(sum / count) : 0;
  }
  float Peak() const {
    float p = 0;
    for (float v : left) p = std::max(p, std::abs(v));
    for (float v : right) p = std::max(p, std::abs(v));
    return p;
  }
};

// Opens the disk driver on a fresh file for one case and reads it back at the end.
class DiskAudio {
 public:
  explicit DiskAudio(const fs::path& file) : _file(file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  ~DiskAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  Recording Read() const {
    Recording r;
    std::ifstream in(_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t frames = bytes.size() / (2 * sizeof(float));
    const auto* f = reinterpret_cast<const float*>(bytes.data());
    for (size_t i = 0; i < frames; ++i) {
      r.left.push_back(f[2 * i]);
      r.right.push_back(f[2 * i + 1]);
    }
    return r;
  }

 private:
  fs::path _file;
};

AudioClipRef Tone(float seconds, float hz = 440, float amplitude = 0.5f) {
  auto c = std::make_shared<AudioClip>();
  c->name = "tone";
  c->sampleRate = 48000;
  c->length = seconds;
  for (int i = 0; i < static_cast<int>(seconds * 48000); ++i)
    c->samples.push_back(amplitude * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / 48000.0f));
  return c;
}

// Runs the app's frames at the wall clock's pace.
void RunFor(App& app, float seconds, float frame = 1.0f / 60) {
  auto start = std::chrono::steady_clock::now();
  for (float t = 0; t < seconds; t += frame) {
    {
      App::CurrentScope scope(app);
      app.Tick();
    }
    std::this_thread::sleep_until(start + std::chrono::duration<float>(t + frame));
  }
}

class DiskAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.SetFixedFrameTime(1.0f / 60);
    GameObject& ears = app.CreateGameObject("Ears");
    ears.AddComponent<AudioListener>();  // at the origin, facing +z: +x is the right ear
    mixer = AudioMixer::Create();
    sound = mixer->AddGroup("Sound");
    mixer->ExposeVolume("SoundVolume", *sound);
  }
  bool OpenDevice() {
    auto b = SdlAudioBackend::Open(app.Log());
    if (!b) return false;
    AudioSystem::Of(app).SetBackend(std::move(b));
    return true;
  }
  AudioSource& Emitter(glm::vec3 at) {
    GameObject& go = app.CreateGameObject("Emitter");
    go.transform().SetPosition(at);
    auto& s = go.AddComponent<AudioSource>();
    s.SetPlayOnAwake(false);
    s.SetClip(Tone(2.0f));
    s.SetLoop(true);
    s.SetSpatialBlend(1);
    s.SetRolloffMode(AudioRolloffMode::Linear);
    s.SetMinDistance(1);
    s.SetMaxDistance(30);
    s.SetOutputAudioMixerGroup(sound);
    return s;
  }
  void Close() { AudioSystem::Of(app).SetBackend(nullptr); }

  TempDirectory dir{"dozivaduv-disk-audio"};
  App app;
  std::shared_ptr<AudioMixer> mixer;
  AudioMixerGroupRef sound;
};

TEST_F(DiskAudioTest, ASoundOnTheLeftIsLouderInTheLeftChannel) {
  DiskAudio disk(dir.path() / "left.raw");
  ASSERT_TRUE(OpenDevice());
  Emitter({-4, 0, 0}).Play();
  RunFor(app, 0.6f);
  Close();
  Recording r = disk.Read();
  ASSERT_GT(r.left.size(), 9000u) << "the disk driver wrote nothing";
  float l = r.LoudRms(true), right = r.LoudRms(false);
  EXPECT_GT(l, 0.05f);
  EXPECT_GT(l, 4 * right) << "left " << l << " right " << right;
}

TEST_F(DiskAudioTest, ASoundAt20MetresIsQuieterThanAt1Metre) {
  DiskAudio disk(dir.path() / "distance.raw");
  ASSERT_TRUE(OpenDevice());
  AudioSource& s = Emitter({0, 0, 1});  // straight ahead: both ears alike
  s.Play();
  RunFor(app, 0.5f);
  s.transform().SetPosition({0, 0, 20});
  RunFor(app, 0.5f);
  Close();
  Recording r = disk.Read();
  auto w = r.Windows(0.05f);
  ASSERT_GT(w.size(), 12u);
  // The loud start, then the far part: the last windows against the loudest.
  float nearRms = 0, farRms = 0;
  for (auto& x : w) nearRms = std::max(nearRms, x.rmsL);
  for (size_t i = w.size() - 4; i < w.size(); ++i) farRms = std::max(farRms, w[i].rmsL);
  EXPECT_GT(nearRms, 0.2f);
  EXPECT_GT(farRms, 0.0f) << "20 m is inside the 30 m reach";
  // Linear fade from 1 to 30 m: at 20 m a third of the sound is left.
  EXPECT_LT(farRms, 0.45f * nearRms) << "near " << nearRms << " far " << farRms;
  // Ahead of the listener the ears hear it alike.
  EXPECT_NEAR(r.LoudRms(true), r.LoudRms(false), 0.02f);
}

TEST_F(DiskAudioTest, TheSoundVolumeSettingAtZeroIsSilence) {
  DiskAudio disk(dir.path() / "mute.raw");
  ASSERT_TRUE(OpenDevice());
  // The settings screen's control: 0 is -80 dB on the sound group.
  ASSERT_TRUE(mixer->SetFloat("SoundVolume", -80));
  Emitter({0, 0, 1}).Play();
  RunFor(app, 0.4f);
  Close();
  Recording r = disk.Read();
  ASSERT_GT(r.left.size(), 9000u);
  EXPECT_EQ(r.Peak(), 0.0f);
}

// A character walking over stone: the footstep transients come at the step
// rate (one step per step length at the run speed), through the desktop's
// sound files.
TEST(DiskAudioWalkTest, AScriptedWalkStepsAtTheStepRate) {
  TempDirectory dir{"dozivaduv-disk-walk"};
  DiskAudio disk(dir.path() / "walk.raw");
  App app{AppConfig{.name = "walker", .seed = 5}};
  App::CurrentScope scope(app);
  const float frame = 0.02f;
  app.SetFixedFrameTime(frame);
  // The mixer the game's sounds go through.
  GameObject& am = app.CreateGameObject("AudioManager");
  auto& manager = am.AddComponent<AudioManager>();
  auto mixer = AudioMixer::Create();
  auto voice = mixer->AddGroup("Voice"), sound = mixer->AddGroup("Sound");
  mixer->ExposeVolume("VoiceVolume", *voice);
  mixer->ExposeVolume("SoundVolume", *sound);
  manager.Configure(mixer, voice, sound);
  RegisterHumanTemplates(app);
  PlayerPorts::Of(app).display = std::make_unique<test::FakeDisplay>();
  test::BuildTestScene(app, {});
  GameObject& stone = app.CreateGameObject("Stone");
  stone.transform().SetPosition(Vec3(0, -0.05f, 0));
  stone.AddComponent<BoxCollider>().SetSize(Vec3(60, 0.1f, 60));
  stone.AddComponent<FootstepSurface>()._type = FootstepSurfaceType::Stone;
  app.Instantiate(CameraRigTemplateName);
  GameObject* human = net::RoomService::Of(app).Instantiate(HumanTemplateName, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(human, nullptr);
  auto* steps = human->GetComponent<FootstepController>();
  auto* pc = human->GetComponent<PlayerController>();
  for (int i = 0; i < 10; ++i) app.Tick();  // settle on the floor

  desktop::SoundBank bank(app.Resources().Root(), app.Log());
  auto out = desktop::DesktopAudio::Open(bank, app.Log());
  ASSERT_TRUE(out);
  AudioSystem::Of(app).SetBackend(std::move(out));
  Input::Of(app).Touch().SetJoystick(glm::vec2(0, 1));
  auto start = std::chrono::steady_clock::now();
  const int frames = 100;  // two seconds
  for (int f = 0; f < frames; ++f) {
    app.Tick();
    std::this_thread::sleep_until(start + std::chrono::duration<float>(frame * static_cast<float>(f + 1)));
  }
  Input::Of(app).Touch().SetJoystick(glm::vec2(0));
  int played = steps->StepsPlayed();
  AudioSystem::Of(app).SetBackend(nullptr);
  Recording r = disk.Read();
  ASSERT_GT(r.left.size(), 48000u);
  ASSERT_GE(played, 8);

  // Onsets: a 5 ms window far louder than the quiet just before it.
  auto w = r.Windows(0.005f);
  float top = 0;
  for (auto& x : w) top = std::max(top, x.peakL + x.peakR);
  ASSERT_GT(top, 0.02f) << "no step reached the output";
  std::vector<float> onsets;
  float lastOnset = -1;
  for (size_t i = 1; i < w.size(); ++i) {
    float now = w[i].peakL + w[i].peakR, before = w[i - 1].peakL + w[i - 1].peakR;
    float t = static_cast<float>(i) * 0.005f;
    if (now > 0.3f * top && before < 0.5f * now && (lastOnset < 0 || t - lastOnset > 0.08f)) {
      onsets.push_back(t);
      lastOnset = t;
    }
  }
  ASSERT_GE(onsets.size(), 6u);
  std::vector<float> gaps;
  for (size_t i = 1; i < onsets.size(); ++i) gaps.push_back(onsets[i] - onsets[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  float median = gaps[gaps.size() / 2];
  // One step per step length at the run speed: 1.6 m at 10 m/s is 0.16 s.
  float expected = steps->Tuning().stepLength / pc->Tuning().runSpeed;
  EXPECT_NEAR(median, expected, expected * 0.25f) << onsets.size() << " onsets";
  // The walker's own steps are under the camera, so both ears hear them.
  EXPECT_GT(r.LoudRms(true), 0.0f);
  EXPECT_GT(r.LoudRms(false), 0.0f);
}

}  // namespace
}  // namespace doz::testing
