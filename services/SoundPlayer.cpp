/*
 * Plays one clip through an AudioSource, either a custom one or a child that Source() creates when
 * first needed. Settings arrive by Init() or from the player's own fields, and SetupSource writes
 * them to the source along with the AudioManager's sound group and distances. _isInit records that
 * this was done, so later plays keep the settings.
 */
#include "services/SoundPlayer.h"

#include "engine/App.h"
#include "services/AudioManager.h"

namespace doz {

SoundPlayer& SoundPlayer::CreateChild(Component& owner, std::string name) {
  GameObject& child = owner.app().CreateGameObject(std::move(name));
  child.transform().SetParent(&owner.transform(), false);
  return child.AddComponent<SoundPlayer>();
}

AudioSource& SoundPlayer::Source() {
  // The returned source is looked up again on each call, so one that is gone gets replaced.
  if (AudioSource* g = _genericSource.Get()) return *g;
  if (AudioSource* c = _customSource.Get()) return *c;
  GameObject& child = app().CreateGameObject("AudioSource");
  child.transform().SetParent(&transform(), false);
  AudioSource& s = child.AddComponent<AudioSource>();
  // The player decides when its own source plays; the source's start comes a
  // frame later and would otherwise play a clip that was only set, or restart a stopped one.
  s.SetPlayOnAwake(false);
  _genericSource = &s;
  return s;
}

void SoundPlayer::SetupSource(const AudioClipRef& clip, float volume, float pitch, bool is2D, bool setLoop) {
  AudioSource& s = Source();
  s.SetClip(clip);
  // Init() passes false here and leaves the source's loop flag alone; set-up from the fields
  // applies _isLoop.
  if (setLoop) s.SetLoop(_isLoop);
  s.SetVolume(volume);
  s.SetPitch(pitch);
  s.SetSpatialBlend(is2D ? 0.0f : 1.0f);
  AudioManager* manager = AudioManager::Instance();
  if (manager) s.SetOutputAudioMixerGroup(manager->SoundGroup());
  // Without a manager, a 3D source keeps its own distances but still gets the linear rolloff.
  if (!is2D) {
    if (manager) {
      s.SetMinDistance(manager->MinSoundDistance());
      s.SetMaxDistance(manager->MaxSoundDistance());
    }
    s.SetRolloffMode(AudioRolloffMode::Linear);
  }
}

void SoundPlayer::Init(AudioClipRef clip, float volume, float pitch, bool is2D) {
  // Start() sets such a player up from its fields, which would overwrite the values given here.
  if (_playOnAwake) {
    app().Log().Error("Trying to Init custom player " + gameObject().name() + " that is set to PlayOnAwake.");
    return;
  }
  Source().SetPlayOnAwake(false);
  SetupSource(clip, volume, pitch, is2D, false);
  _isInit = true;
}

void SoundPlayer::Play() {
  // Skipped after Init(), whose values must stay, and for a custom source, which keeps its own
  // settings.
  if (!_isInit && !IsCustomSource()) {
    SetupSource(_clip, _volume, _pitch, _is2D, true);
    _isInit = true;
  }
  Source().Play();
}

void SoundPlayer::Stop() { Source().Stop(); }

void SoundPlayer::SetClip(AudioClipRef clip) {
  // The field is updated too, as a later set-up from the fields would otherwise bring the old clip
  // back.
  _clip = clip;
  Source().SetClip(std::move(clip));
}

bool SoundPlayer::IsLoop() const {
  if (AudioSource* c = _customSource.Get()) return c->loop();
  return _isLoop;
}

float SoundPlayer::ClipLength() const {
  if (AudioSource* c = _customSource.Get()) return c->clip() ? c->clip()->length : 0.0f;
  return _clip ? _clip->length : 0.0f;
}

void SoundPlayer::Start() {
  if (!_playOnAwake) return;
  Source().SetClip(_clip);
  if (!IsCustomSource()) SetupSource(_clip, _volume, _pitch, _is2D, true);
  Source().Play();
}

}  // namespace doz
