#pragma once
// The Dozivaduv's end board: won or lost with its icon, its kills and its
// score. Continue opens the reward panel.
#include <functional>
#include <string>

#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class GameObject;
class Text;

class GameOverDovedozozPanel : public Panel {
 public:
  // Configuration.
  std::string _winKey = "dovedozozWin";
  std::string _loseKey = "dovedozozLose";

  void Build();
  void Show() override;
  std::function<void()> onContinue;

 private:
  Ref<Text> _title, _killsText, _scoreText;
  Ref<GameObject> _winIcon, _loseIcon;
};

}  // namespace doz
