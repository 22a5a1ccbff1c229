#pragma once
// A bot's callout on the player's match display: the callout's key from the
// localization table in the player's language, the bot's name where "{0}"
// stands ("Bot 2 took a lift part"), for three seconds under the top edge.
// The panel is made on the match display the first time a bot speaks; a new
// match scene makes it again.
#include <string>

#include "engine/Ref.h"

namespace doz {
class App;
class TimedPanel;
}  // namespace doz

namespace doz::app {

// The shown line of a callout: `key`'s text with `name` in place of "{0}".
std::string CalloutLine(App& player, const std::string& name, const std::string& key);

class BotCallout {
 public:
  // Logs the line and shows it when the player's match display is up.
  void Show(App& player, const std::string& name, const std::string& key);

 private:
  Ref<TimedPanel> _panel;
};

}  // namespace doz::app
