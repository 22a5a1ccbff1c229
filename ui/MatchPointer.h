#pragma once
// The match's pointer on a desktop: the mouse looks around while no screen
// asks for a click, and the cursor is free while one does (death, cage, the
// boards, the reward, the game menu, the settings). Escape opens and closes
// the game menu, and leaves the settings for it. It only states the wish
// (Input::SetPointerLocked); the desktop shell holds or frees the mouse.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Panel;

class MatchPointer : public Component {
 public:
  // Configuration: the panels that ask for a click while shown.
  std::vector<Ref<Panel>> pointerPanels;
  Ref<Panel> gameMenuPanel;
  Ref<Panel> settingsPanel;
  // Panels Escape simply closes (the help).
  std::vector<Ref<Panel>> escapeCloses;

  void Update() override;
  void OnDisable() override;

  bool AnyPointerPanelShown() const;
  // What Escape does: settings back to the game menu, the game menu or the
  // help closed, or the game menu opened when nothing else asks for a click.
  void OnEscape();
};

}  // namespace doz
