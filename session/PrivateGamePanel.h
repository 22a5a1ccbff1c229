#pragma once
// Private games: create one (a new 8-letter key) or join one by typing its
// key. A key that is not 8 letters shows the incorrect-key notice and sends
// nothing. The key field takes an 8-character system clipboard when the panel
// opens and whenever the window regains focus.
#include "engine/Event.h"
#include "engine/Ref.h"
#include "session/JoinFlow.h"
#include "ui/Panel.h"

namespace doz {

class FieldGuard;
class GameObject;
class InputField;
class Text;

class PrivateGamePanel : public Panel {
 public:
  void Build();
  void Show() override;

  // Fills an empty key field from an 8-character clipboard.
  void CheckClipboard();
  void OnCreateClicked();
  void OnConnectClicked();
  void OnBackClicked();
  // Whether the room created here takes watchers once its match runs.
  void OnWatchersClicked();

 private:
  int KeyLength() const;
  Ref<InputField> _keyField;
  Ref<FieldGuard> _keyGuard;
  Ref<GameObject> _incorrectKeyPanel;
  Ref<Text> _watchersLabel;
  void DrawWatchers();
  JoinFlow _join;
  Subscription _focus;
};

// Shows the key of the private room just created, with a copy button.
class PrivateKeyPanel : public Panel {
 public:
  void Build();
  void Show() override;
  void OnCopyClicked();

 private:
  Ref<Text> _keyText;
};

}  // namespace doz
