/*
 * Sets the wished pointer lock anew in every Update. Escape is handled first, so a listed panel it
 * opens or closes already counts for the lock in the same frame. Once disabled, nothing sets the
 * wish again, so OnDisable frees the pointer.
 */
#include "ui/MatchPointer.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "ui/Panel.h"
#include "ui/SettingsPanel.h"

namespace doz {

namespace {
bool Shown(const Ref<Panel>& p) {
  const Panel* panel = p.Get();
  return panel && panel->gameObject().activeInHierarchy();
}
}  // namespace

bool MatchPointer::AnyPointerPanelShown() const {
  for (const Ref<Panel>& p : pointerPanels)
    if (Shown(p)) return true;
  return false;
}

// The first match wins and returns, so one press acts on one panel: with the settings shown, the
// game menu's branch is not reached.
void MatchPointer::OnEscape() {
  if (Shown(settingsPanel)) {
    if (auto* settings = dynamic_cast<SettingsPanel*>(settingsPanel.Get()))
      settings->OnBack();
    else
      settingsPanel->Hide();
    return;
  }
  if (Shown(gameMenuPanel)) {
    gameMenuPanel->Hide();
    return;
  }
  for (Ref<Panel>& p : escapeCloses)
    if (Shown(p)) {
      p->Hide();
      return;
    }
  if (AnyPointerPanelShown()) return;
  if (Panel* menu = gameMenuPanel.Get()) menu->Show();
}

void MatchPointer::Update() {
  Input& input = Input::Of(app());
  if (input.GetKeyDown(KeyCode::Escape)) OnEscape();
  input.SetPointerLocked(!AnyPointerPanelShown());
}

void MatchPointer::OnDisable() { Input::Of(app()).SetPointerLocked(false); }

}  // namespace doz
