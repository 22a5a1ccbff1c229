/*
 * Builds and drives a bar with a title, an optional watcher line and three buttons. It decides
 * nothing itself: the owner passes callbacks to Build, which leaves the bar hidden, and then calls
 * Show with new text whenever the watched view changes.
 */
#include "ui/SpectateBar.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "ui/UiFactory.h"

namespace doz {

SpectateBar& SpectateBar::Build(GameObject& parent, Handlers handlers) {
  App::BuildScope build(parent.app());
  GameObject& go = UiFactory::Node(parent, "SpectateBar", Layout::At({0.5f, 1}, {0, -150}, {1040, 200}));
  go.AddComponent<Image>().SetColor(UiColors::Backdrop);
  auto& bar = go.AddComponent<SpectateBar>();
  bar._title = &UiFactory::AddText(go, "Title", Layout::At({0.5f, 1}, {0, -14}, {1000, 50}), "", 34);
  GameObject& watcher = UiFactory::AddLocalizedText(go, "WatcherLine", Layout::At({0.5f, 1}, {0, -66}, {1000, 34}),
                                                    "spectateWatcher", 24, UiColors::Muted)
                            .gameObject();
  bar._watcherLine = &watcher;
  // An empty handler becomes a button that does nothing; calling an empty std::function would
  // throw std::bad_function_call.
  auto wrap = [](std::function<void()> f) {
    return [f = std::move(f)] {
      if (f) f();
    };
  };
  // The three buttons span -490 to 490 inside the width of 1040, with gaps of 20 between them.
  UiFactory::AddButton(go, "PreviousButton", Layout::At({0.5f, 0}, {-340, 16}, {300, 60}), "spectatePrevious",
                       wrap(handlers.previous), UiColors::Button, 26);
  UiFactory::AddButton(go, "FreeCameraButton", Layout::At({0.5f, 0}, {0, 16}, {340, 60}), "spectateFree",
                       wrap(handlers.freeCamera), UiColors::Frame, 26);
  UiFactory::AddButton(go, "NextButton", Layout::At({0.5f, 0}, {340, 16}, {300, 60}), "spectateNext",
                       wrap(handlers.next), UiColors::Button, 26);
  go.SetActive(false);
  return bar;
}

void SpectateBar::Show(const std::string& title, bool watcher) {
  if (Text* t = _title.Get()) t->SetText(title);
  if (GameObject* w = _watcherLine.Get()) w->SetActive(watcher);
  // The bar is activated only if it is off, so Show can be called repeatedly just to change the
  // text.
  if (!gameObject().activeSelf()) gameObject().SetActive(true);
}

void SpectateBar::Hide() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

// Asks about the whole hierarchy: under a hidden parent this is false, even after Show.
bool SpectateBar::IsShown() const { return gameObject().activeInHierarchy(); }

std::string SpectateBar::Title() const {
  Text* t = _title.Get();
  return t ? t->text() : std::string();
}

}  // namespace doz
