#pragma once
// Random nicknames for new players, from the "Nicknames" resource (one a line).
#include <string>
#include <vector>

#include "engine/Component.h"

namespace doz {

class NicknamesManager : public Component {
 public:
  static NicknamesManager* Instance();
  std::vector<std::string> _namesArray;

  // One line drawn uniformly; "Anonymous" when it is blank or there is none.
  std::string GetRandomNickname();
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace doz
