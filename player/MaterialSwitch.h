#pragma once
// Swaps a renderer's material and back (the Dozivaduv's ghost look).
#include <optional>
#include <string>

#include "engine/Component.h"

namespace doz {

class MeshRenderer;

class MaterialSwitch : public Component {
 public:
  // Configuration.
  std::string _newMaterial;

  void SwitchMaterial();
  void ResetMaterial();
  MeshRenderer* Rend();

 private:
  Ref<MeshRenderer> _rend;
  std::optional<std::string> _defaultMaterial;
};

}  // namespace doz
