/*
 * Turns playing sources into voices for a back-end on each draw hook and keeps the list of sound
 * starts. A source joins through NotifyPlay, and SubmitVoices then polls it each frame until its
 * ref goes empty. Listeners join when they wake; the chosen one's position and right-hand
 * direction shape gain and pan.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/audio/AudioSource.h"

namespace doz {

AudioSystem::AudioSystem(App& app) : _app(app), _backend(std::make_unique<AudioBackend>()) {
  _frameHook = app.Hooks().draw.Subscribe([this] { SubmitVoices(); });
}

AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Of(App& app) { return app.Services().GetOrEmplace<AudioSystem>(app); }

// Null puts the silent base back-end in place, so _backend can be used without a check.
void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  _backend = backend ? std::move(backend) : std::make_unique<AudioBackend>();
}

int AudioSystem::CountPlayed(std::string_view clip) const {
  return static_cast<int>(
      std::count_if(_played.begin(), _played.end(), [&](const PlayRecord& r) { return r.clip == clip; }));
}

const AudioListener* AudioSystem::Listener() const {
  const AudioListener* only = nullptr;
  int candidates = 0;
  for (const Ref<AudioListener>& r : _listeners) {
    const AudioListener* l = r.Get();
    if (!l || l->IsDestroyed() || l->gameObject().IsDestroyed() || !l->gameObject().activeInHierarchy()) continue;
    only = l;
    // With one candidate this hit is the answer; with more, the list cannot decide, since it
    // follows waking order.
    ++candidates;
  }
  // Several at once: the first in the scene, as a search would find it.
  const AudioListener* l = candidates > 1 ? _app.FindObjectOfType<AudioListener>() : only;
  return l && l->enabled() ? l : nullptr;
}

glm::vec3 AudioSystem::ListenerPosition() const {
  const AudioListener* l = Listener();
  return l ? l->transform().position() : glm::vec3(0);
}

glm::vec3 AudioSystem::ListenerRight() const {
  const AudioListener* l = Listener();
  return l ? l->transform().right() : glm::vec3(1, 0, 0);
}

float AudioSystem::PanOf(glm::vec3 at, float spatialBlend) const {
  if (spatialBlend <= 0) return 0;
  glm::vec3 d = at - ListenerPosition();
  float len = glm::length(d);
  // Too close to have a direction; a zero length would divide to NaN.
  if (len < 1e-3f) return 0;
  // With right at +x, a sound offset by (3, 0, 4) gives 3 / 5 = 0.6, and at blend 0.5 it pans 0.3.
  return std::clamp(glm::dot(d / len, ListenerRight()), -1.0f, 1.0f) * spatialBlend;
}

void AudioListener::Awake() {
  auto& listeners = AudioSystem::Of(app())._listeners;
  std::erase_if(listeners, [](const Ref<AudioListener>& r) { return !r; });
  listeners.emplace_back(this);
}

void AudioSystem::Register(AudioSource& s) {
  Ref<AudioSource> r(&s);
  // A second entry would submit the source's voice twice each frame.
  if (std::find(_sources.begin(), _sources.end(), r) == _sources.end()) _sources.push_back(r);
}

void AudioSystem::NotifyPlay(AudioSource& s, const AudioClip& clip, float volume, bool oneShot) {
  Register(s);
  PlayRecord r;
  r.clip = clip.name;
  r.object = s.gameObject().name();
  r.group = s.outputAudioMixerGroup() ? s.outputAudioMixerGroup()->name : "";
  r.volume = volume;
  r.pitch = s.pitch();
  r.loop = !oneShot && s.loop();
  r.is3D = s.spatialBlend() > 0;
  r.minDistance = s.minDistance();
  r.maxDistance = s.maxDistance();
  r.time = _app.Time().timeAsDouble();
  r.oneShot = oneShot;
  _backend->OnPlay(r);
  _played.push_back(std::move(r));
}

void AudioSystem::NotifyStop(AudioSource& s) {
  _backend->OnStop(s.gameObject().name(), s.clip() ? s.clip()->name : "");
}

void AudioSystem::SubmitVoices() {
  // Dead refs must go before the loop below, which dereferences each one unchecked.
  std::erase_if(_sources, [](const Ref<AudioSource>& r) { return !r; });
  glm::vec3 ears = ListenerPosition();
  float dt = _app.Time().deltaTime();
  auto pan = [&](const AudioSource& s) { return PanOf(s.transform().position(), s.spatialBlend()); };
  std::vector<Voice> voices;
  for (auto& r : _sources) {
    AudioSource& s = *r;
    if (!s.isPlaying() || !s.clip()) continue;
    // The id is index and generation packed together, so a back-end can match the voice to the one
    // it already plays; one-shots pass 0 instead.
    voices.push_back({s.clip(), s.time(), s.EffectiveGain(ears), s.pitch(), s.loop(),
                      (static_cast<uint64_t>(s.InstanceId().index) << 32) | s.InstanceId().generation, pan(s)});
  }
  for (auto& o : _oneShots) {
    AudioSource* s = o.source.Get();
    if (!s) continue;
    voices.push_back({o.clip, o.time, s->EffectiveGain(ears) * o.gain, s->pitch(), false, 0, pan(*s)});
    // Advanced after the push, so the voice carries the time before this step. With abs, a
    // negative pitch runs out too: pitch -2 and dt 0.02 add 0.04.
    o.time += dt * std::abs(s->pitch());
  }
  std::erase_if(_oneShots, [](const OneShot& o) { return !o.source || o.time >= o.clip->length; });
  _backend->Submit(voices);
}

}  // namespace doz
