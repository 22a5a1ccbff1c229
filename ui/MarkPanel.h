#pragma once
// Shown while the local player is marked: watching an interstitial (or, with
// no ads front, the press alone) clears the mark.
#include "services/IShowAd.h"
#include "ui/Panel.h"

namespace doz {

class MarkPanel : public Panel, public IShowAd {
 public:
  void Build();
  void OnAdButton();
  void OnAdShown() override;
};

}  // namespace doz
