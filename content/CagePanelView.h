#pragma once
// Draws the prisoner's release game from the cage rules' state (CagePanel and
// its CageReleaseButtons) on the match screen's cage panel: the panel while
// the rules show it, the release bar's fill, the key button, each release
// button where it pops up with its tap pulse, its light and its idle ring;
// the screen's taps go back to the rules. One per match screen, on an object
// that stays active while the panel is hidden.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Button;
class CagePanel;
class GameObject;
class Image;
class Panel;

class CagePanelView : public Component {
 public:
  struct ReleaseButtonView {
    Ref<GameObject> root;
    Ref<Button> button;
    Ref<GameObject> light;
    Ref<GameObject> idleRing;
  };

  // Configuration: the screen's pieces.
  Ref<Panel> panel;
  Ref<Image> releaseFill;
  Ref<Button> keyButton;
  std::vector<ReleaseButtonView> releaseButtons;

  void Start() override;
  void LateUpdate() override;

 private:
  CagePanel* Rules();
  void Bind();
  Ref<CagePanel> _rules;
  bool _bound = false;
};

}  // namespace doz
