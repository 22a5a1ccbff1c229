/*
 * Turns a JSON list of materials into a table keyed by name and answers lookups from it. Load
 * fetches the document and hands it to FromJson, which checks the entries in order and stores them
 * through Set. The first fault ends the parse with a message, so a half-filled table is not
 * returned. Find falls back to a default material for unknown names.
 */
#include "engine/render/MaterialLibrary.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Resources.h"

namespace doz {
namespace {

// A list of 3 (or, when alpha is allowed, 3 or 4) finite components in 0..1
// (emission may exceed 1: it is a strength).
bool ReadColor(const nlohmann::json& j, bool allowAlpha, float limit, glm::vec4& out) {
  // The size limit also keeps the index below within the four components of out.
  if (!j.is_array() || j.size() < 3 || j.size() > (allowAlpha ? 4u : 3u)) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    float v = j[i].get<float>();
    if (!std::isfinite(v) || v < 0 || v > limit) return false;
    // Components missing from the list keep the caller's value: [1, 0.5, 0] leaves the alpha that
    // FromJson preset to 1.
    out[static_cast<int>(i)] = v;
  }
  return true;
}

}  // namespace

Result<MaterialLibrary> MaterialLibrary::FromJson(const nlohmann::json& json) {
  if (!json.is_object() || !json.contains("materials") || !json["materials"].is_array())
    return Failure("materials: expected an object with a \"materials\" list");
  MaterialLibrary lib;
  size_t index = 0;
  for (const auto& m : json["materials"]) {
    std::string where = "materials[" + std::to_string(index++) + "]";
    if (!m.is_object() || !m.contains("name") || !m["name"].is_string() || m["name"].get<std::string>().empty())
      return Failure(where + ": needs a non-empty \"name\"");
    Material mat;
    mat.name = m["name"].get<std::string>();
    where += " (" + mat.name + ")";
    // Checked here because Set would silently replace the earlier entry.
    if (lib.Has(mat.name)) return Failure(where + ": defined twice");
    if (m.contains("color")) {
      glm::vec4 c{1, 1, 1, 1};
      if (!ReadColor(m["color"], true, 1.0f, c)) return Failure(where + ": \"color\" must be 3 or 4 numbers in 0..1");
      mat.color = c;
    }
    if (m.contains("emission")) {
      glm::vec4 e{0, 0, 0, 0};
      if (!ReadColor(m["emission"], false, 100.0f, e))
        return Failure(where + ": \"emission\" must be 3 numbers in 0..100");
      mat.emission = glm::vec3(e);
    }
    if (m.contains("pattern")) {
      if (!m["pattern"].is_string()) return Failure(where + ": \"pattern\" must be a name");
      mat.pattern = m["pattern"].get<std::string>();
    }
    struct Number {
      const char* key;
      float lo, hi;
      float* out;
    };
    for (const Number& n : {Number{"tile", 0.05f, 100.0f, &mat.tile}, Number{"bump", 0.0f, 4.0f, &mat.bump},
                            Number{"roughness", 0.0f, 1.0f, &mat.roughness}}) {
      if (!m.contains(n.key)) continue;
      const auto& v = m[n.key];
      // The type test comes first because reading a string as a float throws. A tile of 0.01 fails
      // against the lower bound 0.05, while an absent key keeps the Material's own value.
      if (!v.is_number() || !std::isfinite(v.get<float>()) || v.get<float>() < n.lo || v.get<float>() > n.hi)
        return Failure(where + ": \"" + n.key + "\" must be a number in " + std::to_string(n.lo) + ".." +
                       std::to_string(n.hi));
      *n.out = v.get<float>();
    }
    if (m.contains("coil")) {
      if (!m["coil"].is_boolean()) return Failure(where + ": \"coil\" must be true or false");
      mat.coil = m["coil"].get<bool>();
    }
    if (m.contains("objectSpace")) {
      if (!m["objectSpace"].is_boolean()) return Failure(where + ": \"objectSpace\" must be true or false");
      mat.objectSpace = m["objectSpace"].get<bool>();
    }
    lib.Set(std::move(mat));
  }
  return lib;
}

Result<MaterialLibrary> MaterialLibrary::Load(const Resources& resources, std::string_view name) {
  auto json = resources.LoadJson(name);
  if (!json) return Failure(std::string(name) + ": missing or not JSON");
  return FromJson(*json);
}

// The built-in default is not in the map, so Has and Names miss "Default" until it is Set, though
// Find still returns it.
const Material& MaterialLibrary::Find(std::string_view name) const {
  auto it = _materials.find(name);
  return it == _materials.end() ? _default : it->second;
}

std::vector<std::string> MaterialLibrary::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, m] : _materials) out.push_back(name);
  return out;
}

// A material named "Default" also becomes what Find returns for unknown names. The key is a
// separate copy, so moving it into the map leaves the stored material's name intact.
void MaterialLibrary::Set(Material m) {
  if (m.name == "Default") _default = m;
  std::string key = m.name;
  _materials[std::move(key)] = std::move(m);
}

}  // namespace doz
