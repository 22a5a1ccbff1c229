#pragma once
// The start screen's switch between the human and the Dozivaduv presentation.
// The very first time it is shown (IsDovedozozShown not yet set) it opens on
// the Dozivaduv and remembers that it did; afterwards it opens on the human.
// The human side shows the name panel and the human model; the Dozivaduv side
// shows the Dozivaduv model and the player's chance to be the Dozivaduv in
// the next match (the chance bar is filled to chance / 6).
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Button;
class GameObject;
class Image;

class MenuCharacterSwitchBlock : public Component {
 public:
  // The bar is full at this chance.
  static constexpr float FullChance = 6.0f;

  Ref<Button> _humanButton;
  Ref<Button> _dovedozozButton;
  Ref<GameObject> _humanBlock;
  Ref<GameObject> _dovedozozBlock;
  Ref<GameObject> _namePanel;
  Ref<Image> _chanceBarFill;

  // Builds the two buttons and the two blocks under this object; namePanel is
  // the start screen's name block, hidden on the Dozivaduv's side.
  void Build(GameObject& namePanel);
  void Show();
  void ShowHumanBlock();
  void ShowDovedozozBlock();
  bool IsDovedozozBlockShown() const { return _dovedozozShown; }

 private:
  bool _dovedozozShown = false;
};

}  // namespace doz
