#pragma once
// What an object looks like: one primitive mesh with its size and a material
// name. Every visible piece of a template carries one, headless builds
// included, so a renderer draws the world without the game telling it more.
#include <glm/vec3.hpp>
#include <string>

#include "engine/Component.h"

namespace doz {

enum class PrimitiveMesh { Box = 0, Capsule = 1, Sphere = 2, Cylinder = 3, Plane = 4 };

class MeshRenderer : public Cloneable<MeshRenderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(PrimitiveMesh mesh, glm::vec3 size, std::string material)
      : _mesh(mesh), _size(size), _material(std::move(material)) {}

  PrimitiveMesh mesh() const { return _mesh; }
  void SetMesh(PrimitiveMesh m) { _mesh = m; }
  // Full extent in the object's local axes before its scale: a box's width,
  // height and depth; a sphere's, capsule's or cylinder's diameter in x and z
  // and height in y; a plane's width in x and depth in z (y unused).
  glm::vec3 size() const { return _size; }
  void SetSize(glm::vec3 s) { _size = s; }
  // Offset of the mesh's centre from the object's origin, in local units.
  glm::vec3 center() const { return _center; }
  void SetCenter(glm::vec3 c) { _center = c; }
  // A name of the material table (MaterialLibrary).
  const std::string& material() const { return _material; }
  void SetMaterial(std::string name) { _material = std::move(name); }
  // The drawing variant: "" lit by the lamps; "Night" the menu stage's
  // moonlight (LightmappedMesh switches it).
  const std::string& shader() const { return _shader; }
  void SetShader(std::string name) { _shader = std::move(name); }

 private:
  PrimitiveMesh _mesh = PrimitiveMesh::Box;
  glm::vec3 _size{1, 1, 1};
  glm::vec3 _center{0, 0, 0};
  std::string _material = "Default";
  std::string _shader;
};

}  // namespace doz
