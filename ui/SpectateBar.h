#pragma once
// The bar of a player who watches the match: who is watched (or the free
// camera), and the buttons previous, next and free camera. Made on the match
// display the first time it is wanted; it draws what it is told and calls
// back through the handlers it was built with.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class GameObject;
class Text;

class SpectateBar : public Component {
 public:
  struct Handlers {
    std::function<void()> previous, next, freeCamera;
  };
  // The bar on `parent` (the game panel), hidden until Show.
  static SpectateBar& Build(GameObject& parent, Handlers handlers);

  // `title`: the bar's first line (already localized); `watcher`: the line
  // that says this client only watches.
  void Show(const std::string& title, bool watcher);
  void Hide();
  bool IsShown() const;
  std::string Title() const;

 private:
  Ref<Text> _title;
  Ref<GameObject> _watcherLine;
};

}  // namespace doz
