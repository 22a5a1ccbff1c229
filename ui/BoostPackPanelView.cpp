/*
 * Draws the boost-pack offer and drives its rules, which live in a BoostPackPanel component that
 * Build adds to the same object. ShowWithContinuation opens the panel and gives the rules a
 * callback that hides it and runs the continuation; Close and WatchPack pass the presses on to the
 * rules. Update ticks the rules, and Redraw copies their state to the buttons, timer and bar.
 */
#include "ui/BoostPackPanelView.h"

#include <string>

#include "engine/App.h"
#include "services/AdsManager.h"
#include "ui/Icons.h"
#include "ui/UiFactory.h"

namespace doz {

void BoostPackPanelView::Build() {
  GameObject& root = gameObject();
  BoostPackPanel& rules = root.AddComponent<BoostPackPanel>(_config);
  _rules = &rules;
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(30, 80), "boostPacksTitle", 52);
  // The rows are laid out from the rules' own configuration, so pack number p means the same to
  // the buttons here and to the rules.
  const auto& packs = rules.Config().packs;
  _watchButtons.clear();
  _activeMarks.clear();
  for (size_t p = 0; p < packs.size(); ++p) {
    float y = 200 - 200.0f * static_cast<float>(p);
    GameObject& row = UiFactory::Node(root, "Pack" + std::to_string(p), Layout::Center(0, y, 1100, 170));
    row.AddComponent<Image>().SetColor(UiColors::Frame);
    for (size_t b = 0; b < packs[p].size(); ++b) {
      BoostType type = packs[p][b];
      std::string name(BoostTypeName(type));
      float x = 20 + 150.0f * static_cast<float>(b);
      Image& icon = UiFactory::AddImage(row, "Icon_" + name, Layout::At({0, 0.5f}, {x, 20}, {80, 80}), UiColors::White);
      Icons::Apply(icon, Icons::ForBoost(type));
      UiFactory::AddLocalizedText(row, "Name_" + name, Layout::At({0, 0.5f}, {x - 20, -50}, {140, 40}), "boost_" + name,
                                  20);
    }
    // The button and the active label share one place on the row; Redraw shows exactly one of
    // them. The pack number is captured by value, because the loop variable is gone by the time of
    // a press.
    _watchButtons.push_back(&UiFactory::AddButton(
        row, "WatchButton", Layout::At({1, 0.5f}, {-20, 0}, {320, 80}), "boostWatch", [this, p] { WatchPack(p); },
        UiColors::Good));
    _activeMarks.push_back(&UiFactory::AddLocalizedText(row, "ActiveLabel", Layout::At({1, 0.5f}, {-20, 0}, {320, 80}),
                                                        "boostActive", 30, UiColors::Good)
                                .gameObject());
  }
  UiFactory::AddImage(root, "ProgressBack", Layout::At({0.5f, 0}, {0, 150}, {900, 20}), UiColors::Frame);
  _progress = &UiFactory::AddFill(root, "Progress", Layout::At({0.5f, 0}, {0, 150}, {900, 20}), UiColors::Accent, 1);
  _timerText = &UiFactory::AddText(root, "TimerText", Layout::At({0.5f, 0}, {0, 190}, {300, 50}), "", 32);
  _closeButton = &UiFactory::AddButton(
      root, "CloseButton", Layout::At({1, 1}, {-30, -30}, {220, 80}), "close", [this] { Close(); }, UiColors::Bad);
}

void BoostPackPanelView::ShowWithContinuation(std::function<void()> onHidden) {
  Panel::Show();
  App::CurrentScope scope(app());
  BoostPackPanel* rules = _rules.Get();
  if (!rules) return;
  // The panel hides before the continuation runs, so whatever that opens does not come up under
  // it. Show passes an empty continuation, hence the check.
  rules->Show([this, next = std::move(onHidden)] {
    Hide();
    if (next) next();
  });
  Redraw();
}

void BoostPackPanelView::Update() {
  BoostPackPanel* rules = _rules.Get();
  if (!rules) return;
  rules->Tick(app().Time().deltaTime());
  // Asked after the tick, so a panel that was hidden during it is not redrawn. The tick itself
  // does not depend on the panel being shown.
  if (IsShown()) Redraw();
}

void BoostPackPanelView::WatchPack(size_t pack) {
  App::CurrentScope scope(app());
  BoostPackPanel* rules = _rules.Get();
  if (!rules) return;
  // The choice goes in first, since OnAdShown carries no pack number.
  rules->WatchPack(pack);
  // Without the ads front the pack is given at once, as every watch button does.
  if (!AdsManager::Instance()) rules->OnAdShown();
}

void BoostPackPanelView::Close() {
  if (BoostPackPanel* rules = _rules.Get()) rules->Close();
}

void BoostPackPanelView::Redraw() {
  BoostPackPanel* rules = _rules.Get();
  if (!rules) return;
  App::CurrentScope scope(app());
  for (size_t p = 0; p < _watchButtons.size(); ++p) {
    bool watch = rules->PackShowsWatchButton(p);
    if (Button* b = _watchButtons[p].Get()) b->gameObject().SetActive(watch);
    if (GameObject* a = _activeMarks[p].Get()) a->SetActive(!watch);
  }
  if (Button* b = _closeButton.Get()) b->gameObject().SetActive(rules->CloseButtonShown());
  if (Text* t = _timerText.Get()) t->SetText(rules->TimerText());
  if (Image* i = _progress.Get()) i->SetFillAmount(rules->Progress());
}

}  // namespace doz
