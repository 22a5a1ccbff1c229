#pragma once
// The boosts screen: one row per boost with its watch button while it is not
// running and its time left while it runs. Opened from the start panel, or
// before play with the press that opened it as the continuation.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "progression/BoostOffers.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;
class Text;

class BoostPanel : public Panel {
 public:
  void Build();
  void Show() override;
  // The before-play form: a continue button that runs `continuation`.
  void ShowBeforePlay(std::function<void()> continuation);
  void Hide() override;
  void Update() override;
  void Refresh() override { Redraw(); }

  void Watch(BoostType type);
  void OnContinue();
  void OnBack();

 private:
  void Redraw();
  struct Row {
    Ref<SingleBoostOffer> offer;
    Ref<Button> watchButton;
    Ref<GameObject> activeBlock;
    Ref<Text> timeText;
  };
  std::vector<Row> _rows;
  Ref<Button> _continueButton, _backButton;
  std::function<void()> _continuation;
};

}  // namespace doz
