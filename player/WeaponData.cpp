/*
 * Reads the weapon catalogue from JSON and looks weapons up by id. Loading is all or nothing: the
 * first fault ends it, so a table that comes back holds complete entries with distinct ids. Load
 * fetches the resource and hands it to FromJson, which checks the entries in list order.
 */
#include "player/WeaponData.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Resources.h"

namespace doz {

namespace {
// Leaves out as it was when it returns false.
bool ReadName(const nlohmann::json& j, const char* key, std::string& out) {
  if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty()) return false;
  out = j[key].get<std::string>();
  return true;
}
// Tested after the conversion to float, so a number too small for one, such as 1e-60, has become 0
// and is refused. out is overwritten even then; the caller drops the whole entry.
bool ReadPositive(const nlohmann::json& j, const char* key, float& out) {
  if (!j.contains(key) || !j[key].is_number()) return false;
  out = j[key].get<float>();
  return std::isfinite(out) && out > 0;
}
}  // namespace

Result<WeaponTable> WeaponTable::FromJson(const nlohmann::json& json, std::string_view source) {
  std::string file(source);
  if (!json.is_object() || !json.contains("weapons") || !json["weapons"].is_array())
    return Failure(file + ": expected an object with a \"weapons\" list");
  WeaponTable table;
  size_t index = 0;
  for (const auto& w : json["weapons"]) {
    // Positions count from 0: a fault in the second entry reads weapons[1].
    std::string where = file + ": weapons[" + std::to_string(index++) + "]";
    if (!w.is_object()) return Failure(where + ": not an object");
    WeaponData d;
    if (!ReadName(w, "id", d.id)) return Failure(where + ": needs a non-empty \"id\"");
    where += " (" + d.id + ")";
    // The table holds only the entries before this one, so the later of two equal ids is reported.
    if (table.Find(d.id)) return Failure(where + ": defined twice");
    // The pairs point at the fields of d, so one loop fills all three.
    for (auto [key, field] : {std::pair{"weaponName", &d.weaponName}, std::pair{"idleAnimName", &d.idleAnimName},
                              std::pair{"attackAnimName", &d.attackAnimName}})
      if (!ReadName(w, key, *field)) return Failure(where + ": needs a non-empty \"" + key + "\"");
    if (!ReadPositive(w, "damage", d.damage)) return Failure(where + ": \"damage\" must be a number above 0");
    if (!ReadPositive(w, "range", d.range)) return Failure(where + ": \"range\" must be a number above 0");
    if (!w.contains("wooshSounds") || !w["wooshSounds"].is_array() || w["wooshSounds"].empty())
      return Failure(where + ": \"wooshSounds\" must be a non-empty list of clip names");
    for (const auto& s : w["wooshSounds"]) {
      if (!s.is_string() || s.get<std::string>().empty())
        return Failure(where + ": \"wooshSounds\" must be a non-empty list of clip names");
      d.wooshSounds.push_back(s.get<std::string>());
    }
    table._weapons.push_back(std::move(d));
  }
  return table;
}

Result<WeaponTable> WeaponTable::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(std::string(name) + ": missing or not JSON");
  return FromJson(*json, name);
}

// Null for an unknown id. The pointer leads into the table's own vector and must not outlive it.
const WeaponData* WeaponTable::Find(std::string_view id) const {
  for (const auto& w : _weapons)
    if (w.id == id) return &w;
  return nullptr;
}

}  // namespace doz
