#pragma once
// The profile values on the menu screens: level, money and the level
// progress bar, redrawn whenever one of them changes while shown.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace doz {

class Image;
class Text;

class ValuesBlock : public Component {
 public:
  // Builds the block's widgets under its own object.
  void Build();
  void OnEnable() override;
  void OnDisable() override;
  void Redraw();

 private:
  Ref<Text> _levelText, _moneyText;
  Ref<Image> _levelBar;
  Subscription _money, _exp, _level;
};

}  // namespace doz
