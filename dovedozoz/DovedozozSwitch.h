#pragma once
// An object shown only to the Dozivaduv's player (enable true) or only to the
// humans (enable false), decided each time it is enabled.
#include "engine/Component.h"

namespace doz {

class DovedozozSwitch : public Component {
 public:
  // Configuration.
  bool _enable = true;

  void OnEnable() override;
};

// The local participant plays the Dozivaduv: the match rules' answer (they ask the
// roster); false without them.
bool IsLocalDovedozoz(App& app);

}  // namespace doz
