#pragma once
// The tuning of one weapon of the catalogue: its damage, reach, swing sounds
// and the animator bools of its ready pose and its attack. Read from
// "config/weapons" (one entry per catalogue weapon, by shop id).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"

namespace doz {

class Resources;

struct WeaponData {
  std::string id;  // the catalogue id ("axe_0")
  std::string weaponName;
  std::string idleAnimName;
  std::string attackAnimName;
  std::vector<std::string> wooshSounds;
  float damage = 0;
  float range = 0;
};

class WeaponTable {
 public:
  // {"weapons": [{"id", "weaponName", "idleAnimName", "attackAnimName",
  //   "wooshSounds": [...], "damage", "range"}]}; a fault names the file, the
  // entry and what is wrong with it.
  static Result<WeaponTable> FromJson(const nlohmann::json& json, std::string_view source);
  static Result<WeaponTable> Load(const Resources& resources, std::string_view name = "config/weapons");

  const WeaponData* Find(std::string_view id) const;
  const std::vector<WeaponData>& Weapons() const { return _weapons; }

 private:
  std::vector<WeaponData> _weapons;
};

}  // namespace doz
