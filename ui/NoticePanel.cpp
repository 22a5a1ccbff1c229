/*
 * Puts a box with one message line and an OK button over a click blocker; ShowKey remembers the
 * key, shows the panel and sets the line's text from that key.
 */
#include "ui/NoticePanel.h"

#include "ui/UiFactory.h"

namespace doz {

void NoticePanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddImage(root, "Box", Layout::Center(0, 0, 1200, 440), UiColors::Frame).SetRaycastTarget(false);
  // The key stays empty until ShowKey gives one.
  _message = &UiFactory::AddLocalizedText(root, "Message", Layout::Center(0, 50, 1100, 260), "", 34);
  UiFactory::AddButton(
      root, "OkButton", Layout::Center(0, -150, 320, 90), "ok", [this] { Hide(); }, UiColors::Button);
}

void NoticePanel::ShowKey(const std::string& key) {
  _key = key;
  Show();
  if (Text* t = _message.Get()) UiFactory::SetLocalizedKey(*t, key);
}

}  // namespace doz
