/*
 * Play() either drives the custom player or sends a clip of its own through a child player, made
 * on first use and reused. Stop works on a custom player only.
 */
#include "services/SoundAction.h"

#include "engine/App.h"
#include "services/SoundPlayer.h"

namespace doz {

void SoundAction::SetCustomPlayer(SoundPlayer* p) { _customPlayer = p; }
bool SoundAction::IsCustomPlayer() const { return static_cast<bool>(_customPlayer); }
SoundPlayer* SoundAction::GenericPlayer() const { return _genericPlayer.Get(); }

void SoundAction::Play() {
  SoundPlayer* custom = _customPlayer.Get();
  if (_playType == SoundPlayType::Stop) {
    if (custom)
      custom->Stop();
    else
      app().Log().Error("PlayType STOP but no custom player set.");
    return;
  }
  // A custom player comes first: the clips, volume and pitch set here are not passed to it.
  if (custom) {
    custom->Play();
    return;
  }
  // No clips is a configuration fault: stay silent rather than fail.
  if (_clips.empty()) return;
  _activeClip = _playType == SoundPlayType::PlayRandom
                    ? _clips[static_cast<size_t>(app().Random().Range(0, static_cast<int>(_clips.size())))]
                    : _clips.front();
  SoundPlayer* player = _genericPlayer.Get();
  if (!player) {
    player = &SoundPlayer::CreateChild(*this, "SoundPlayer");
    _genericPlayer = player;
  }
  // Repeated at each Play, so the clip just picked and any changed volume or pitch reach the
  // reused player.
  player->Init(_activeClip, _volume, _pitch, _is2D);
  player->Play();
}

}  // namespace doz
