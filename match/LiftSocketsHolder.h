#pragma once
// Every lift socket of the scene, for blinking the one a carried part fits.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class LiftSocket;

class LiftSocketsHolder : public Component {
 public:
  static LiftSocketsHolder* Instance();
  void AddSocket(LiftSocket& socket);
  const std::vector<Ref<LiftSocket>>& Sockets() const { return _sockets; }
  void BlinkSocket(const std::string& itemName, bool blink);

  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<Ref<LiftSocket>> _sockets;
};

}  // namespace doz
