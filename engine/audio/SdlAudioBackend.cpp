#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Logger.h"

namespace doz {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(Logger& log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.Warning("Audio: no sound device ({}); sounds are recorded only.", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioBackend::Callback;
  want.userdata = b.get();
  // SDL converts to the card's own format; we always mix stereo floats.
  b->_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!b->_device) {
    log.Warning("Audio: cannot open the sound device ({}); sounds are recorded only.", SDL_GetError());
    return nullptr;
  }
  b->_rate = have.freq;
  SDL_PauseAudioDevice(b->_device, 0);
  return b;
}

SdlAudioBackend::~SdlAudioBackend() {
  // Closing ends the callbacks before _playing is destroyed.
  if (_device) SDL_CloseAudioDevice(_device);
}

void SdlAudioBackend::Submit(const std::vector<Voice>& voices) {
  SDL_LockAudioDevice(_device);
  std::map<uint64_t, Playing> next;
  uint64_t anon = 1ull << 63;
  for (const Voice& v : voices) {
    if (!v.clip || v.clip->samples.empty() || v.clip->sampleRate <= 0) continue;
    uint64_t id = v.id ? v.id : anon++;
    auto it = _playing.find(id);
    Playing p{v, static_cast<double>(v.time) * v.clip->sampleRate};
    // Keep the callback's own position for voices it already plays, so the
    // sound does not jump back by a frame each frame; but a source started
    // again (its time went back) starts again, also with the same clip.
    bool restarted = it != _playing.end() && v.time + 0.03f < it->second.voice.time;
    if (it != _playing.end() && it->second.voice.clip == v.clip && !restarted) p.position = it->second.position;
    next[id] = p;
  }
  _playing = std::move(next);
  SDL_UnlockAudioDevice(_device);
}

void SdlAudioBackend::Callback(void* self, uint8_t* stream, int len) {
  static_cast<SdlAudioBackend*>(self)->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

void PanGains(float pan, float& left, float& right) {
  // Balance: in the middle both ears get the whole sound, to one side the
  // far ear loses it (a sound hard left is silent on the right).
  pan = std::clamp(pan, -1.0f, 1.0f);
  left = std::min(1.0f, 1.0f - pan);
  right = std::min(1.0f, 1.0f + pan);
}

void SdlAudioBackend::Mix(float* out, int frames) {
  std::fill(out, out + 2 * frames, 0.0f);
  for (auto& [id, p] : _playing) {
    const auto& s = p.voice.clip->samples;
    if (s.empty()) continue;
    const double size = static_cast<double>(s.size());
    float gl, gr;
    PanGains(p.voice.pan, gl, gr);
    gl *= p.voice.gain;
    gr *= p.voice.gain;
    // A negative pitch plays backwards; the read position must stay inside the clip.
    double step = p.voice.pitch * p.voice.clip->sampleRate / static_cast<double>(_rate);
    for (int i = 0; i < frames; ++i) {
      if (p.position < 0 || p.position >= size) {
        if (!p.voice.loop) break;
        p.position = std::fmod(p.position, size);
        if (p.position < 0) p.position += size;
        if (p.position >= size) p.position = 0;
      }
      float v = s[static_cast<size_t>(p.position)];
      out[2 * i] += v * gl;
      out[2 * i + 1] += v * gr;
      p.position += step;
    }
  }
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace doz
