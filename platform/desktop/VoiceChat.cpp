/*
 * Moves voice both ways between SDL audio devices and a send function. Pump pulls captured samples
 * and hands them to Transmit, which cuts them into frames, encodes and sends them. Receive decodes
 * incoming packets into one queue per speaker, and MixInto empties those queues when the playback
 * callback asks for sound. The speaker map, queues and gains are shared with SDL's audio thread,
 * so they change under the playback device lock.
 */
#include "platform/desktop/VoiceChat.h"

#include <algorithm>
#include <chrono>

#include "engine/App.h"
#include "engine/Logger.h"
#include "engine/audio/AudioSource.h"
#include "engine/net/RoomService.h"
#include "platform/VoiceSpeaker.h"

namespace doz::desktop {
namespace {
// At most this much of one speaker waits to be heard; older sound goes.
constexpr size_t kMaxBuffered = kVoiceRate / 2;

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
}  // namespace

VoiceLink VoiceChat::Attach(App& app, bool microphoneAllowed, bool playback) {
  VoiceLink link;
  net::RoomService* rooms = net::RoomService::Find(app);
  if (!rooms) return link;
  auto chat = std::make_unique<VoiceChat>(
      app.Log(), [rooms](std::span<const uint8_t> p) { return rooms->SendVoice(p); }, microphoneAllowed, playback);
  // Taken before ownership moves to the service. Moving the unique_ptr leaves the object in place,
  // so this pointer and the handler's copy hold for as long as the chat lives.
  link.chat = chat.get();
  link.incoming = rooms->voiceReceived.Subscribe(
      [voice = chat.get()](PlayerId speaker, const rooms::Bytes& packet) { voice->Receive(speaker, packet); });
  VoiceService::Of(app).Install(std::move(chat));
  return link;
}

VoiceChat::VoiceChat(Logger& log, SendFn send, bool microphoneAllowed, bool playback)
    : _log(log), _send(std::move(send)), _allowed(microphoneAllowed) {
  auto enc = VoiceEncoder::Create();
  // Without an encoder Transmit returns early, while receiving still works.
  if (enc)
    _encoder = std::move(*enc);
  else
    _log.Error("Voice: {}", enc.Error());
  if (playback) OpenPlayback();
}

VoiceChat::~VoiceChat() {
  StopRecording();
  // Closing the device ends the callback, which holds a plain pointer to this object, before the
  // members go.
  if (_playback) SDL_CloseAudioDevice(_playback);
}

bool VoiceChat::OpenPlayback() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kVoiceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &VoiceChat::PlaybackCallback;
  want.userdata = this;
  // The final 0 allows no format changes, so SDL converts as needed and MixInto can rely on mono
  // floats at kVoiceRate.
  _playback = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!_playback) {
    _log.Warning("Voice: no playback device ({}); others are not heard.", SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(_playback, 0);
  return true;
}

bool VoiceChat::RestartRecording() {
  // Closing first means that a refused or failed restart leaves recording off.
  StopRecording();
  if (!_allowed) {
    _log.Info("Voice: the microphone is not allowed in the settings.");
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kVoiceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(kVoiceFrameSamples);
  // No callback: the frame loop dequeues what arrived.
  _capture = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (!_capture) {
    _log.Warning("Voice: no microphone ({}).", SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(_capture, 0);
  return true;
}

void VoiceChat::RequestPermission(std::string_view permission) {
  if (!_allowed) _log.Info("Voice: {} is answered by the settings: the microphone is off.", permission);
}

void VoiceChat::StopRecording() {
  if (_capture) SDL_CloseAudioDevice(_capture);
  _capture = 0;
  // A leftover partial frame must not be joined to sound from a later recording.
  _pending.clear();
}

void VoiceChat::Pump() {
  if (!_capture) return;
  int16_t buf[2048];
  Uint32 got;
  // SDL counts bytes, hence the division. A full buffer is 2048 samples: from an empty _pending
  // that makes two frames of 960 and leaves 128 waiting. The queue is drained even while not
  // transmitting, so old sound does not pile up in it.
  while ((got = SDL_DequeueAudio(_capture, buf, sizeof buf)) > 0)
    Transmit(std::span<const int16_t>(buf, got / sizeof(int16_t)));
}

void VoiceChat::Transmit(std::span<const int16_t> pcm) {
  // Heard while silent is dropped: push-to-talk sends nothing from before the press.
  if (!_transmit) {
    _pending.clear();
    return;
  }
  if (!_encoder) return;
  _pending.insert(_pending.end(), pcm.begin(), pcm.end());
  size_t at = 0;
  while (_pending.size() - at >= static_cast<size_t>(kVoiceFrameSamples)) {
    auto packet = _encoder->Encode(std::span<const int16_t>(_pending.data() + at, kVoiceFrameSamples));
    // Advances before the error check, so a frame that fails to encode is skipped instead of
    // retried forever.
    at += kVoiceFrameSamples;
    if (!packet) {
      _log.Error("Voice: {}", packet.Error());
      continue;
    }
    if (_send) _send(*packet);
  }
  _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(at));
}

void VoiceChat::Receive(int32_t speaker, std::span<const uint8_t> packet) {
  uint64_t now = NowMs();
  auto it = _speakers.find(speaker);
  if (it == _speakers.end()) {
    auto dec = VoiceDecoder::Create();
    if (!dec) {
      _log.Error("Voice: {}", dec.Error());
      return;
    }
    // The audio thread walks this map, so inserting needs the lock. Decoding below runs without it
    // because MixInto does not touch the decoder.
    Lock();
    it = _speakers.emplace(speaker, Speaker{}).first;
    it->second.decoder = std::move(*dec);
    Unlock();
  }
  Speaker& s = it->second;
  auto pcm = s.decoder->Decode(packet);
  if (!pcm) {
    // A stream of bad packets gets one line a second.
    if (now - s.lastErrorMs >= 1000) {
      _log.Warning("Voice: dropped a packet from player {}: {}", speaker, pcm.Error());
      s.lastErrorMs = now;
    }
    return;
  }
  if (pcm->empty()) return;
  s.lastHeardMs = now;
  Lock();
  // Scales 16-bit samples to the range -1 to 1, so 16384 becomes 0.5. Beyond 24000 queued samples
  // the oldest go, which caps the delay at half a second.
  for (int16_t v : *pcm) s.samples.push_back(static_cast<float>(v) / 32768.0f);
  while (s.samples.size() > kMaxBuffered) s.samples.pop_front();
  Unlock();
}

void VoiceChat::SetSpeakerGain(int32_t speaker, float gain) {
  Lock();
  if (auto it = _speakers.find(speaker); it != _speakers.end()) it->second.gain = std::clamp(gain, 0.0f, 4.0f);
  Unlock();
}

float VoiceChat::SpeakerGain(int32_t speaker) const {
  Lock();
  auto it = _speakers.find(speaker);
  float g = it == _speakers.end() ? 1.0f : it->second.gain;
  Unlock();
  return g;
}

void VoiceChat::PlaceSpeakers(const App& app) {
  if (_speakers.empty()) return;
  const AudioListener* ears = app.FindObjectOfType<AudioListener>();
  std::map<int32_t, float> gains;
  if (ears && ears->enabled()) {
    Vec3 at = ears->transform().position();
    for (const VoiceSpeaker* s : app.FindObjectsOfType<VoiceSpeaker>()) {
      if (!s->enabled()) continue;
      PlayerId id = s->SpeakerId();
      if (id == kNoPlayer) continue;
      float g = s->GainAt(at);
      // When several enabled speakers share a player id, the loudest wins: 0.2 and 0.7 give 0.7.
      auto [it, fresh] = gains.emplace(id, g);
      if (!fresh) it->second = std::max(it->second, g);
    }
  }
  // Without an enabled listener the gains are empty and everyone returns to 1.
  for (auto& [id, s] : _speakers) {
    auto it = gains.find(id);
    SetSpeakerGain(id, it == gains.end() ? 1.0f : it->second);
  }
}

bool VoiceChat::IsSpeaking(int32_t speaker) const {
  auto it = _speakers.find(speaker);
  // Zero marks a speaker from whom no sound has been decoded yet.
  return it != _speakers.end() && it->second.lastHeardMs > 0 && NowMs() - it->second.lastHeardMs < 500;
}

size_t VoiceChat::Buffered(int32_t speaker) const {
  Lock();
  auto it = _speakers.find(speaker);
  size_t n = it == _speakers.end() ? 0 : it->second.samples.size();
  Unlock();
  return n;
}

void VoiceChat::Lock() const {
  if (_playback) SDL_LockAudioDevice(_playback);
}
void VoiceChat::Unlock() const {
  if (_playback) SDL_UnlockAudioDevice(_playback);
}

// Takes no lock itself, since SDL holds the device lock around the callback. If 512 samples are
// asked for and a speaker has 300, it fills the first 300 and stays silent for the rest.
void VoiceChat::MixInto(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  for (auto& [id, s] : _speakers) {
    size_t n = std::min(out.size(), s.samples.size());
    for (size_t i = 0; i < n; ++i) out[i] += s.samples[i] * s.gain * _volume;
    s.samples.erase(s.samples.begin(), s.samples.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Voices add up: two samples of 0.8 make 1.6, which is cut to 1.
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

void VoiceChat::PlaybackCallback(void* self, uint8_t* stream, int len) {
  // Runs on SDL's audio thread with the device locked.
  static_cast<VoiceChat*>(self)->MixInto(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<size_t>(len) / sizeof(float)));
}

}  // namespace doz::desktop
