/*
 * Puts a bot's line on the player's screen: the text is looked up and filled in under the player's
 * App scope, logged, then shown on a panel that later callouts reuse while it exists.
 */
#include "apps/dozivaduv/BotCallout.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "services/LocalizationManager.h"
#include "ui/GamePanel.h"
#include "ui/TimedPanel.h"
#include "ui/UiFactory.h"

namespace doz::app {

std::string CalloutLine(App& player, const std::string& name, const std::string& key) {
  App::CurrentScope scope(player);
  std::string line = LocalizationManager::GetText(key);
  // The search resumes behind the inserted name, so a name that itself holds "{0}" is not filled
  // in again and the loop ends.
  for (size_t at = line.find("{0}"); at != std::string::npos; at = line.find("{0}", at + name.size()))
    line.replace(at, 3, name);
  return line;
}

void BotCallout::Show(App& player, const std::string& name, const std::string& key) {
  App::CurrentScope scope(player);
  std::string line = CalloutLine(player, name, key);
  player.Log().Info("Bots: {}", line);
  GamePanel* game = GamePanel::Instance();
  // Without a match display the line is logged and nothing more.
  if (!game) return;
  TimedPanel* panel = _panel.Get();
  if (!panel) {
    App::BuildScope build(player);
    GameObject& go =
        UiFactory::Node(game->gameObject(), "BotCalloutPanel", Layout::At({0.5f, 1}, {0, -390}, {800, 60}));
    auto& made = go.AddComponent<CommonTemporaryPanel>();
    made._showTime = 3;
    go.AddComponent<Image>().SetColor(UiColors::Backdrop);
    made._text = &UiFactory::AddText(go, "Text", Layout::Stretch(8), "", 30);
    panel = &made;
    _panel = panel;
  }
  panel->SetText(line);
  panel->Show();
}

}  // namespace doz::app
