#pragma once
// The boost-pack offer (at most once a day, before play): the packs with
// their boosts and watch buttons, a countdown bar, and a close button that
// appears after a short delay. However it closes, the continuation runs.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "progression/BoostOffers.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;
class Image;
class Text;

class BoostPackPanelView : public Panel {
 public:
  explicit BoostPackPanelView(BoostPackPanelConfig config = {}) : _config(std::move(config)) {}

  void Build();
  void ShowWithContinuation(std::function<void()> onHidden);
  void Show() override { ShowWithContinuation(nullptr); }
  void Update() override;

  void WatchPack(size_t pack);
  void Close();
  // The pack rules, a component on this panel made by Build.
  BoostPackPanel* Rules() const { return _rules.Get(); }

 private:
  void Redraw();
  BoostPackPanelConfig _config;
  Ref<BoostPackPanel> _rules;
  std::vector<Ref<Button>> _watchButtons;
  std::vector<Ref<GameObject>> _activeMarks;
  Ref<Button> _closeButton;
  Ref<Text> _timerText;
  Ref<Image> _progress;
};

}  // namespace doz
