#pragma once
// One key image per key the local player carries, up to the images there are.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Image;

class KeysIndicator : public Component {
 public:
  // Configuration.
  std::vector<Ref<Image>> _keyImages;

  void UpdateKeysView(int keysCount);
  int ShownCount() const;
};

}  // namespace doz
