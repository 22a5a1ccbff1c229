/*
 * Lists one row per boost type, each carrying a SingleBoostOffer component, and keeps the rows in
 * step with the running boosts. The screen opens in two forms: Show gives a back button and no
 * continuation, ShowBeforePlay a continue button that runs the stored one. Both end in Redraw,
 * which Update and each offer's onChanged call as well. A watch press goes through Watch to
 * AdRequest with the row's offer as the requester.
 */
#include "ui/BoostPanel.h"

#include <string>

#include "engine/App.h"
#include "ui/AdRequest.h"
#include "ui/Icons.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

void BoostPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(30, 80), "boostPanelTitle", 52);
  _rows.clear();
  for (int i = 0; i < BoostTypeCount; ++i) {
    auto type = static_cast<BoostType>(i);
    std::string name(BoostTypeName(type));
    float y = 300 - 110.0f * static_cast<float>(i);
    GameObject& row = UiFactory::Node(root, "Boost_" + name, Layout::Center(0, y, 1100, 96));
    row.AddComponent<Image>().SetColor(UiColors::Frame);
    Image& icon = UiFactory::AddImage(row, "Icon", Layout::At({0, 0.5f}, {16, 0}, {72, 72}), UiColors::White);
    Icons::Apply(icon, Icons::ForBoost(type));
    UiFactory::AddLocalizedText(row, "Name", Layout::At({0, 0.5f}, {110, 0}, {520, 80}), "boost_" + name, 32);
    Row r;
    // The offer sits on its row, so an ad answered after the panel is gone finds nobody.
    SingleBoostOffer& offer = row.AddComponent<SingleBoostOffer>(type);
    // Repaints as soon as the offer reports a change, without waiting for the next Update.
    offer.onChanged = [this] { Redraw(); };
    r.offer = &offer;
    r.watchButton = &UiFactory::AddButton(
        row, "WatchButton", Layout::At({1, 0.5f}, {-16, 0}, {340, 76}), "boostWatch", [this, type] { Watch(type); },
        UiColors::Good);
    GameObject& active = UiFactory::Node(row, "ActiveBlock", Layout::At({1, 0.5f}, {-16, 0}, {340, 76}));
    UiFactory::AddLocalizedText(active, "ActiveLabel", Layout::At({0, 0.5f}, {0, 0}, {180, 70}), "boostActive", 28,
                                UiColors::Good);
    r.timeText = &UiFactory::AddText(active, "TimeLeft", Layout::At({1, 0.5f}, {0, 0}, {150, 70}), "", 28);
    r.activeBlock = &active;
    _rows.push_back(std::move(r));
  }
  _continueButton = &UiFactory::AddButton(
      root, "ContinueButton", Layout::At({0.5f, 0}, {0, 40}, {420, 90}), "boostContinue", [this] { OnContinue(); },
      UiColors::Accent);
  _backButton =
      &UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] { OnBack(); });
}

void BoostPanel::Show() {
  // Drops a continuation left over from a ShowBeforePlay that was hidden without a press on
  // continue.
  _continuation = nullptr;
  Panel::Show();
  if (Button* b = _continueButton.Get()) b->gameObject().SetActive(false);
  if (Button* b = _backButton.Get()) b->gameObject().SetActive(true);
  Redraw();
}

void BoostPanel::ShowBeforePlay(std::function<void()> continuation) {
  Panel::Show();
  _continuation = std::move(continuation);
  if (Button* b = _continueButton.Get()) b->gameObject().SetActive(true);
  if (Button* b = _backButton.Get()) b->gameObject().SetActive(false);
  Redraw();
}

void BoostPanel::Hide() { Panel::Hide(); }

// The time left runs down without any event to announce it, so the rows are redrawn at every
// update.
void BoostPanel::Update() { Redraw(); }

void BoostPanel::Redraw() {
  App::CurrentScope scope(app());
  for (auto& row : _rows) {
    SingleBoostOffer* offer = row.offer.Get();
    if (!offer) continue;
    // An empty result means the boost is not running and brings up the watch button; a value is
    // the time text for the active block.
    auto left = BoostIndicatorText(offer->Type());
    if (Button* b = row.watchButton.Get()) b->gameObject().SetActive(!left);
    if (GameObject* a = row.activeBlock.Get()) a->SetActive(left.has_value());
    if (Text* t = row.timeText.Get(); t && left) t->SetText(*left);
  }
}

void BoostPanel::Watch(BoostType type) {
  App::CurrentScope scope(app());
  // The offer is asked once more whether it may be watched, so a press on a boost that has started
  // meanwhile requests no video.
  for (auto& row : _rows)
    if (SingleBoostOffer* offer = row.offer.Get(); offer && offer->Type() == type && offer->ShowsWatchButton())
      AdRequest::RewardedVideo(offer);
}

void BoostPanel::OnContinue() {
  // Taken out and cleared before the call, so one press runs it once, and a continuation that
  // opens this panel again can store a new one without losing it here. The explicit null is needed
  // because a moved-from std::function has no specified content.
  auto next = std::move(_continuation);
  _continuation = nullptr;
  Hide();
  if (next) next();
}

void BoostPanel::OnBack() {
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

}  // namespace doz
