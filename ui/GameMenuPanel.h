#pragma once
// The in-match menu: respawn (out of a stuck spot), settings, leave, back.
// The mark panel: a marked player may watch an interstitial to lose the mark.
#include <functional>

#include "engine/Ref.h"
#include "services/IShowAd.h"
#include "ui/Panel.h"

namespace doz {

class GameMenuPanel : public Panel {
 public:
  Ref<Panel> settingsPanel;

  void Build();
  void OnRespawn();
  void OnSettings();
  void OnLeave();
  void OnBack();
};

class MarkPanel : public Panel, public IShowAd {
 public:
  void Build();
  void OnAdButton();
  void OnAdShown() override;
};

}  // namespace doz
