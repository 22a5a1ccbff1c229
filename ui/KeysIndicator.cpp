/*
 * Switches key images on and off to match a count.
 */
#include "ui/KeysIndicator.h"

#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"

namespace doz {

void KeysIndicator::UpdateKeysView(int keysCount) {
  for (auto& img : _keyImages)
    if (Image* i = img.Get()) i->gameObject().SetActive(false);
  // All images are off by now, so a lower count also clears old ones. With three images, 5 shows
  // three and 0 or less shows none.
  for (int k = 0; k < keysCount && k < static_cast<int>(_keyImages.size()); ++k)
    if (Image* i = _keyImages[static_cast<size_t>(k)].Get()) i->gameObject().SetActive(true);
}

int KeysIndicator::ShownCount() const {
  int n = 0;
  for (auto& img : _keyImages)
    if (Image* i = img.Get(); i && i->gameObject().activeSelf()) ++n;
  return n;
}

}  // namespace doz
