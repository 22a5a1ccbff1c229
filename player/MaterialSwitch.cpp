/*
 * Swaps a renderer's material for a configured one and back; both directions go through Rend,
 * which notes the original material before the first swap can replace it.
 */
#include "player/MaterialSwitch.h"

#include "engine/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace doz {

MeshRenderer* MaterialSwitch::Rend() {
  if (!_rend) {
    _rend = GetComponent<MeshRenderer>();
    // The renderer's own material, remembered at the first use.
    if (_rend && !_defaultMaterial) _defaultMaterial = _rend->material();
  }
  return _rend.Get();
}

void MaterialSwitch::SwitchMaterial() {
  if (MeshRenderer* r = Rend()) r->SetMaterial(_newMaterial);
}

void MaterialSwitch::ResetMaterial() {
  // Does nothing when no original material was noted.
  if (MeshRenderer* r = Rend(); r && _defaultMaterial) r->SetMaterial(*_defaultMaterial);
}

}  // namespace doz
