/*
 * Turns WAV files into mono float clips and keeps them by name. Resolve hands back a clip that
 * already has samples and otherwise goes to Load, which checks the name, reads the whole file,
 * passes the bytes to ReadWav and stores the outcome, failure included. A name is therefore tried
 * once per SoundBank, and a file added later under a name that failed is not picked up.
 */
#include "platform/desktop/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/Logger.h"
#include "engine/Resources.h"

namespace doz::desktop {
namespace {

// Little-endian, put together byte by byte, so neither the host's byte order nor alignment
// matters. The caller makes sure that four bytes exist at `at`.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// A sound longer than this is a broken or hostile file, not one of ours.
constexpr size_t kMaxSamples = 48000u * 60u * 5u;

}  // namespace

Result<AudioClip> ReadWav(std::span<const uint8_t> b, std::string name) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return Failure(name + ": not a RIFF/WAVE file");
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::span<const uint8_t> data;
  bool haveFormat = false, haveData = false;
  size_t at = 12;
  // Walks the chunks: four bytes of id, four of size, then the body. Unknown ids are skipped, and
  // the format and data chunks may come in either order.
  while (at + 8 <= b.size()) {
    uint32_t size = U32(b, at + 4);
    size_t body = at + 8;
    // Written as a subtraction so that a huge size cannot overflow the sum; the loop condition
    // guarantees that body is at most b.size().
    if (size > b.size() - body) return Failure(name + ": a chunk runs past the end of the file");
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      if (size < 16) return Failure(name + ": format chunk too short");
      format = U16(b, body);
      channels = U16(b, body + 2);
      rate = U32(b, body + 4);
      bits = U16(b, body + 14);
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      data = b.subspan(body, size);
      haveData = true;
    }
    // Chunk bodies are padded to an even length: a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  if (!haveFormat || !haveData) return Failure(name + ": needs a format and a data chunk");
  bool pcm = format == 1 && (bits == 8 || bits == 16);
  bool flt = format == 3 && bits == 32;
  if (!pcm && !flt) return Failure(name + ": only 8/16-bit PCM or 32-bit float samples are read");
  if (channels < 1 || channels > 2) return Failure(name + ": only mono or stereo is read");
  if (rate < 4000 || rate > 192000) return Failure(name + ": sample rate out of range");
  size_t frameBytes = static_cast<size_t>(bits / 8) * channels;
  // Whole frames only: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2 frames and the rest
  // is dropped.
  size_t frames = data.size() / frameBytes;
  if (frames == 0) return Failure(name + ": no samples");
  if (frames > kMaxSamples) return Failure(name + ": longer than five minutes");

  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = static_cast<int>(rate);
  clip.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (size_t c = 0; c < channels; ++c) {
      size_t p = f * frameBytes + c * (bits / 8);
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.99. The
      // 16-bit ones are signed.
      if (bits == 8)
        sum += (static_cast<float>(data[p]) - 128.0f) / 128.0f;
      else if (bits == 16)
        sum += static_cast<float>(static_cast<int16_t>(U16(data, p))) / 32768.0f;
      else {
        // Assembled as an integer first, so the float's bits come out right whatever the host's
        // byte order. NaN and infinity become silence.
        uint32_t u = U32(data, p);
        float v;
        std::memcpy(&v, &u, sizeof v);
        sum += std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      }
    }
    clip.samples[f] = sum / static_cast<float>(channels);
  }
  clip.length = static_cast<float>(frames) / static_cast<float>(rate);
  return clip;
}

SoundBank::SoundBank(std::filesystem::path assetsRoot, Logger& log)
    : _folder(std::move(assetsRoot) / "sounds"), _log(log) {}

AudioClipRef SoundBank::Resolve(const AudioClipRef& clip) {
  if (!clip) return nullptr;
  if (!clip->samples.empty()) return clip;
  return Load(clip->name);
}

AudioClipRef SoundBank::Load(const std::string& name) {
  auto it = _cache.find(name);
  // A stored null counts as found, which keeps a missing file from being opened and logged again
  // on each play.
  if (it != _cache.end()) return it->second;
  AudioClipRef result;
  // Folders inside the sound folder, never a way out of it.
  if (!Resources::IsSafeName(name) || name.find('.') != std::string::npos) {
    _log.Error("Audio: refused sound name \"{}\".", name);
  } else {
    std::ifstream in(_folder / (name + ".wav"), std::ios::binary);
    if (!in) {
      _log.Warning("Audio: no sound file for \"{}\".", name);
    } else {
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto clip = ReadWav(bytes, name);
      if (clip)
        result = std::make_shared<const AudioClip>(std::move(*clip));
      else
        _log.Error("Audio: {}", clip.Error());
    }
  }
  _cache[name] = result;
  return result;
}

std::vector<std::string> SoundBank::Names() const {
  std::vector<std::string> names;
  // With the error code passed in, a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(_folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".wav")
      names.push_back(it->path().lexically_relative(_folder).replace_extension().generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace doz::desktop
