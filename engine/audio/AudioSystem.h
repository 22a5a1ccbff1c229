#pragma once
// The audio of one client: the back-end that sounds reach and the record of
// what played. The null back-end (default; tests, the simulator, headless
// servers) only records; the SDL2 back-end of the desktop client mixes the
// playing sources to the sound card.
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/audio/AudioClip.h"

namespace doz {

class App;
class AudioListener;
class AudioSource;

// One start of a sound, as the back-end heard it.
struct PlayRecord {
  std::string clip;
  std::string object;
  std::string group;  // mixer group name, "" when none
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool is3D = false;
  float minDistance = 0, maxDistance = 0;
  double time = 0;  // game time of the start
  bool oneShot = false;
};

// A sound playing this frame, for back-ends that make noise.
struct Voice {
  AudioClipRef clip;
  float time = 0;
  float gain = 0;
  float pitch = 1;
  bool loop = false;
  uint64_t id = 0;
  // Left (-1) to right (+1) as the listener hears it; 0 for 2D sounds.
  float pan = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void OnPlay(const PlayRecord&) {}
  virtual void OnStop(const std::string& /*object*/, const std::string& /*clip*/) {}
  // Once per frame, the voices to sound.
  virtual void Submit(const std::vector<Voice>&) {}
};

class AudioSystem {
 public:
  explicit AudioSystem(App& app);
  ~AudioSystem();
  static AudioSystem& Of(App& app);

  // Replaces the back-end (the desktop client installs SDL2's).
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *_backend; }

  // Every start since the client began (or since ClearRecord), in order.
  const std::vector<PlayRecord>& Played() const { return _played; }
  void ClearRecord() { _played.clear(); }
  // Starts of one clip name.
  int CountPlayed(std::string_view clip) const;

  glm::vec3 ListenerPosition() const;
  // The listener's right-hand direction (+x without a listener).
  glm::vec3 ListenerRight() const;
  // Where a sound at `at` sits between the ears: -1 left .. +1 right, scaled by
  // how 3D it is (0 for 2D); a sound on the listener is in the middle.
  float PanOf(glm::vec3 at, float spatialBlend) const;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Register(AudioSource& s);
  void NotifyPlay(AudioSource& s, const AudioClip& clip, float volume, bool oneShot);
  void NotifyStop(AudioSource& s);
  void SubmitVoices();
  const AudioListener* Listener() const;

  App& _app;
  std::unique_ptr<AudioBackend> _backend;
  std::vector<PlayRecord> _played;
  std::vector<Ref<AudioSource>> _sources;
  // Every listener that has woken, so the ears are found without a search of
  // the whole scene each frame.
  std::vector<Ref<AudioListener>> _listeners;
  struct OneShot {
    Ref<AudioSource> source;
    AudioClipRef clip;
    float time, gain;
  };
  std::vector<OneShot> _oneShots;
  Subscription _frameHook;
};

}  // namespace doz
