/*
 * Shows level, money and level progress from PlayerData. Build creates the widgets, OnEnable
 * subscribes to the three change events, and each event leads to the same full Redraw. OnDisable
 * drops the subscriptions, so a hidden block doesn't react to changes.
 */
#include "ui/ValuesBlock.h"

#include "engine/App.h"
#include "progression/PlayerData.h"
#include "ui/Icons.h"
#include "ui/UiFactory.h"

namespace doz {

void ValuesBlock::Build() {
  GameObject& root = gameObject();
  UiFactory::AddImage(root, "LevelIcon", Layout::At({0, 0.5f}, {0, 0}, {56, 56}), UiColors::Accent, "shape:star");
  _levelText =
      &UiFactory::AddText(root, "LevelText", Layout::At({0, 0.5f}, {4, 0}, {48, 48}), "1", 28, UiColors::Black);
  UiFactory::AddImage(root, "LevelBarBack", Layout::At({0, 0.5f}, {70, 0}, {200, 18}), UiColors::Frame);
  // The fill has the same rectangle as the frame behind it, so the frame shows through where
  // progress is still missing.
  _levelBar = &UiFactory::AddFill(root, "LevelBar", Layout::At({0, 0.5f}, {70, 0}, {200, 18}), UiColors::Good, 0);
  Image& coin = UiFactory::AddImage(root, "MoneyIcon", Layout::At({0, 0.5f}, {300, 0}, {44, 44}), UiColors::White);
  Icons::Apply(coin, Icons::Money());
  _moneyText = &UiFactory::AddText(root, "MoneyText", Layout::At({0, 0.5f}, {350, 0}, {200, 48}), "0", 30);
}

void ValuesBlock::OnEnable() {
  App::CurrentScope scope(app());
  _money = PlayerData::MoneyChangedEvent().Subscribe([this] { Redraw(); });
  _exp = PlayerData::ExpChangedEvent().Subscribe([this] { Redraw(); });
  _level = PlayerData::LevelChangedEvent().Subscribe([this] { Redraw(); });
  // Catches up with changes made while the block was disabled and unsubscribed.
  Redraw();
}

void ValuesBlock::OnDisable() {
  _money.Reset();
  _exp.Reset();
  _level.Reset();
}

void ValuesBlock::Redraw() {
  // Redraw also runs from event callbacks, after OnEnable's scope has ended, so it makes its own
  // App current.
  App::CurrentScope scope(app());
  if (Text* t = _levelText.Get()) t->SetText(std::to_string(PlayerData::Level()));
  if (Text* t = _moneyText.Get()) t->SetText(std::to_string(PlayerData::Money()));
  if (Image* bar = _levelBar.Get()) bar->SetFillAmount(PlayerData::LevelProgress());
}

}  // namespace doz
