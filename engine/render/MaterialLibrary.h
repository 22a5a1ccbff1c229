#pragma once
// The material table: how a material name of a MeshRenderer looks. Materials
// are data ("config/materials"), so a colour changes without a rebuild.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"

namespace doz {

class Resources;

struct Material {
  std::string name;
  glm::vec4 color{1, 1, 1, 1};  // alpha below 1 draws it transparent
  glm::vec3 emission{0, 0, 0};  // light of its own, unaffected by lamps
  // The surface's grain: a procedural pattern by name ("" is smooth), repeated
  // every `tile` metres, its relief scaled by `bump`; `roughness` 0 is a
  // mirror-like shine, 1 matte. On moving things (`objectSpace`) the pattern
  // sticks to the object instead of the world.
  std::string pattern;
  float tile = 2.0f;
  float bump = 1.0f;
  float roughness = 0.8f;
  bool objectSpace = false;
  // A cylinder in this material is drawn as a coiled spring.
  bool coil = false;
};

class MaterialLibrary {
 public:
  // Reads {"materials": [{"name", "color": [r,g,b(,a)], "emission": [r,g,b],
  // "pattern", "tile", "bump", "roughness", "objectSpace"}]};
  // a fault names the material and what is wrong with it.
  static Result<MaterialLibrary> FromJson(const nlohmann::json& json);
  static Result<MaterialLibrary> Load(const Resources& resources, std::string_view name = "config/materials");

  // The named material, or the "Default" one (white) when the name is unknown.
  const Material& Find(std::string_view name) const;
  bool Has(std::string_view name) const { return _materials.find(name) != _materials.end(); }
  // Adds or replaces one (catalogue colours on characters are made this way).
  void Set(Material m);
  size_t Count() const { return _materials.size(); }
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Material, std::less<>> _materials;
  Material _default{"Default"};
};

}  // namespace doz
