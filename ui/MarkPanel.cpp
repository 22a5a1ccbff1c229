#include "ui/MarkPanel.h"

#include "engine/App.h"
#include "ui/AdRequest.h"
#include "ui/MatchPorts.h"
#include "ui/UiFactory.h"

namespace doz {

void MarkPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 40, 900, 60), "markTitle", 34, UiColors::Bad);
  UiFactory::AddButton(
      root, "AdButton", Layout::Center(0, -40, 460, 80), "markWatch", [this] { OnAdButton(); }, UiColors::Good);
}

void MarkPanel::OnAdButton() {
  App::CurrentScope scope(app());
  // Without the ads front the mark goes at once, as every watch button does.
  AdRequest::Interstitial(this);
}

void MarkPanel::OnAdShown() {
  if (IMatchSession* s = MatchPorts::Session(app())) s->ClearLocalMark();
  Hide();
}

}  // namespace doz
