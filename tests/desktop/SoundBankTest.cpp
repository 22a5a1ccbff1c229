/*
 * Checks how sound files become clips, first the parsing of WAVE bytes and then the lookup of
 * clips by name. Wav builds files in memory, which the parser tests hand straight to ReadWav,
 * whole or damaged. The lookup test writes such files under a temporary root and lets a SoundBank
 * find them, and the last test points a bank at the default resource root instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/Logger.h"
#include "engine/Resources.h"
#include "engine/TempDirectory.h"
#include "platform/desktop/SoundBank.h"

namespace doz::desktop {
namespace {

// The low byte goes first, as RIFF stores its numbers, whatever the byte order of the machine
// running the test.
void Put16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// A WAVE file of 16-bit samples (interleaved when stereo).
std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, uint16_t channels = 1, uint32_t rate = 22050,
                         uint16_t format = 1, uint16_t bits = 16) {
  std::vector<uint8_t> b;
  // Two bytes a sample whatever bits says, so format and bits change only header fields and a test
  // can claim a format that the data does not have.
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 4 mono samples give 36 + 8 = 44 in a file of
  // 52 bytes.
  Put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, format);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, dataBytes);
  // The cast keeps the bit pattern of negative samples: -32768 becomes 0x8000 and is written as 00
  // 80.
  for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
  return b;
}

TEST(WavTest, ReadsMonoAndMixesStereoDown) {
  auto mono = ReadWav(Wav({0, 16384, -32768, 32767}), "mono");
  ASSERT_TRUE(mono) << mono.Error();
  EXPECT_EQ(mono->sampleRate, 22050);
  ASSERT_EQ(mono->samples.size(), 4u);
  // Samples are scaled by 1/32768, so 16384 gives 0.5 and -32768 gives exactly -1.
  EXPECT_FLOAT_EQ(mono->samples[1], 0.5f);
  EXPECT_FLOAT_EQ(mono->samples[2], -1.0f);
  EXPECT_NEAR(mono->length, 4.0f / 22050, 1e-7);

  auto stereo = ReadWav(Wav({16384, 0, -16384, -16384}, 2), "stereo");
  ASSERT_TRUE(stereo) << stereo.Error();
  ASSERT_EQ(stereo->samples.size(), 2u);
  // Each left and right pair is averaged, not summed: (0.5 + 0) / 2 = 0.25, and two equal channels
  // keep their level at -0.5.
  EXPECT_FLOAT_EQ(stereo->samples[0], 0.25f);
  EXPECT_FLOAT_EQ(stereo->samples[1], -0.5f);
}

TEST(WavTest, RefusesBrokenFilesSayingWhy) {
  auto good = Wav({1, 2, 3, 4});
  auto truncated = good;
  // The 52 bytes become 49, so 5 bytes are left of the 8 announced.
  truncated.resize(good.size() - 3);  // the data chunk claims more than is there
  auto noData = good;
  // 36 bytes hold the 12 of the RIFF header and the 24 of the format chunk, so the file ends just
  // before the data chunk.
  noData.resize(36);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* mentions;
  } cases[] = {
      {{}, "not a RIFF/WAVE"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE"},
      {truncated, "past the end"},
      {noData, "format and a data chunk"},
      {Wav({1, 2}, 1, 22050, 2), "PCM"},  // ADPCM
      {Wav({1, 2, 3}, 3), "mono or stereo"},
      {Wav({1, 2}, 1, 100), "sample rate"},
      {Wav({}), "no samples"},
  };
  for (const auto& c : cases) {
    auto r = ReadWav(c.bytes, "s");
    ASSERT_FALSE(r) << c.mentions;
    EXPECT_NE(r.Error().find(c.mentions), std::string::npos) << r.Error();
  }
}

TEST(SoundBankTest, FillsInClipsKnownOnlyByName) {
  TempDirectory root("sound-bank-test");
  std::filesystem::create_directories(root.path() / "sounds");
  // 2205 samples at 22050 a second last 0.1 s, the length that the clip known by name is given
  // below.
  auto bytes = Wav(std::vector<int16_t>(2205, 1000));
  // The unnamed stream is closed at the end of this statement, so the whole file is on disk before
  // the bank reads it.
  std::ofstream(root.path() / "sounds" / "step.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(root.path() / "sounds" / "broken.wav") << "not a sound";
  Logger log("test", false);
  SoundBank bank(root.path(), log);

  auto named = AudioClip::Make("step", 0.1f);
  auto loaded = bank.Resolve(named);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->samples.size(), 2205u);
  EXPECT_EQ(bank.Resolve(named), loaded);   // loaded once
  EXPECT_EQ(bank.Resolve(loaded), loaded);  // a clip with samples stays itself

  EXPECT_FALSE(bank.Resolve(AudioClip::Make("missing", 1)));
  EXPECT_FALSE(bank.Resolve(AudioClip::Make("broken", 1)));
  // A name may go into folders of the sound folder, never out of it.
  std::filesystem::create_directories(root.path() / "sounds" / "sfx");
  // With a real file in the subfolder, the refusal of "sfx/../step" below comes from the form of
  // the name and not from a missing folder.
  std::filesystem::copy_file(root.path() / "sounds" / "step.wav", root.path() / "sounds" / "sfx" / "step.wav");
  // This is a readable sound too, so "../outside" would load if the name were simply joined to the
  // sound folder.
  std::ofstream(root.path() / "outside.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(bank.Load("sfx/step"));
  // Even "../sounds/step", which leads back to an existing file, is refused: the name's form
  // decides, not where the path ends.
  for (const char* bad : {"../sounds/step", "../outside", "sfx/../step", "/sfx/step", "sfx//step", "step.wav", "sfx/"})
    EXPECT_FALSE(bank.Load(bad)) << bad;
  // Names come sorted, relative to the sound folder and without extension. "broken" is listed
  // although it does not load, so a listed name is no promise of a readable file.
  EXPECT_EQ(bank.Names(), (std::vector<std::string>{"broken", "sfx/step", "step"}));
}

// The shipped sounds (made by tools/gen_sounds.py) all read, and the cues the
// game plays are among them.
TEST(SoundBankTest, EveryShippedSoundReads) {
  Logger log("test", false);
  SoundBank bank(Resources::DefaultRoot(), log);
  auto names = bank.Names();
  // Without this an empty or wrong folder would pass, since the loop below would have nothing to
  // check.
  ASSERT_GE(names.size(), 20u);
  for (const auto& n : names) {
    auto clip = bank.Load(n);
    ASSERT_TRUE(clip) << n;
    EXPECT_GT(clip->length, 0.02f) << n;
    float peak = 0;
    // The peak is taken over absolute values, so a sound that swings mostly below zero is not
    // mistaken for silence.
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << n << " is silent";
    EXPECT_LE(peak, 1.0f) << n;
  }
  // The clips the characters' templates and their tuning name.
  for (const char* cue : {"sfx/step_stone_1",
                          "sfx/step_wood_2",
                          "sfx/step_metal_1",
                          "sfx/step_ground_2",
                          "sfx/woosh_1",
                          "sfx/woosh_3",
                          "sfx/body_hit_1",
                          "sfx/body_hit_2",
                          "sfx/zombie_groan_1",
                          "sfx/zombie_groan_2",
                          "sfx/zombie_attack_1",
                          "sfx/zombie_attack_2",
                          "sfx/freeze",
                          "sfx/slow",
                          "sfx/monster_breath",
                          "sfx/monster_death",
                          "sfx/head_launch",
                          "sfx/head_return",
                          "sfx/aoe_cast",
                          "sfx/aoe_cancel",
                          "sfx/aoe_blast",
                          "sfx/beep",
                          "sfx/tick",
                          "sfx/click",
                          "sfx/ambience_day",
                          "sfx/ambience_night",
                          "sfx/ambience_chase"})
    EXPECT_NE(std::find(names.begin(), names.end(), cue), names.end()) << cue;
}

}  // namespace
}  // namespace doz::desktop
