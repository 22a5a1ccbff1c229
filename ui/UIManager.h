#pragma once
// The scene's screen holder: the main canvas and, in the menu scene, the
// registry of the menu's panels. One per scene, the class-wide Instance.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Canvas;
class MenuPanel;

class UIManager : public Component {
 public:
  static UIManager* Instance();

  Ref<Canvas> canvas;
  Ref<MenuPanel> menuPanel;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace doz
