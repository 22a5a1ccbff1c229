#pragma once
// A melee weapon in the character's hand: its tuning, its swing sounds and the
// damage volume the swing opens.
#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "player/AttackTrigger.h"
#include "player/WeaponData.h"

namespace doz {

class AudioSource;

class Weapon : public Component {
 public:
  // How long one swing's damage window stays open.
  static constexpr float AttackWindowSeconds = 0.3f;

  // Configuration.
  WeaponData weaponData;
  Ref<AttackTrigger> attackTrigger;
  std::vector<AudioClipRef> wooshClips;

  const WeaponData& GetWeaponData() const { return weaponData; }
  AttackTrigger* AtkTrigger() const { return attackTrigger.Get(); }

  void Awake() override;
  // The damage is fixed here, from the local profile's boosts at this moment.
  void OnEnable() override;
  void EnableAtttackTrigger();
  void PlayWhooshSound();

 private:
  Ref<AudioSource> source;
};

}  // namespace doz
