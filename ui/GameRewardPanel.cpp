/*
 * Lays out a plain and a doubled offer and carries one match reward through them. ShowReward binds
 * both buttons and subscribes to the reward's Hidden event; a click is handed to the MatchReward,
 * and once that raises Hidden, OnPaid closes the panel and raises Closed. The amounts come ready
 * as texts from the reward. Build has to run first, since the other methods skip widgets that are
 * not there.
 */
#include "ui/GameRewardPanel.h"

#include "engine/App.h"
#include "services/AdsManager.h"
#include "ui/Icons.h"
#include "ui/UiFactory.h"

namespace doz {

void GameRewardPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(60, 80), "rewardTitle", 52);
  // The two Ref parameters are outputs: each call stores its new texts in the members that Refresh
  // later writes to. Blocks 560 wide centred at -320 and 320 leave a gap of 80 between them.
  auto offer = [&](const char* name, float x, Ref<Text>& money, Ref<Text>& exp) -> GameObject& {
    GameObject& block = UiFactory::Node(root, name, Layout::Center(x, 40, 560, 360));
    block.AddComponent<Image>().SetColor(UiColors::Frame);
    Image& coin = UiFactory::AddImage(block, "MoneyIcon", Layout::At({0, 1}, {30, -40}, {60, 60}), UiColors::White);
    Icons::Apply(coin, Icons::Money());
    UiFactory::AddLocalizedText(block, "MoneyLabel", Layout::At({0, 1}, {110, -40}, {200, 60}), "rewardMoney", 28);
    money = &UiFactory::AddText(block, "MoneyText", Layout::At({1, 1}, {-30, -40}, {200, 60}), "", 34);
    UiFactory::AddImage(block, "ExpIcon", Layout::At({0, 1}, {30, -140}, {60, 60}), UiColors::Accent, "shape:star");
    UiFactory::AddLocalizedText(block, "ExpLabel", Layout::At({0, 1}, {110, -140}, {200, 60}), "rewardExp", 28);
    exp = &UiFactory::AddText(block, "ExpText", Layout::At({1, 1}, {-30, -140}, {200, 60}), "", 34);
    return block;
  };
  GameObject& normal = offer("NormalOffer", -320, _normalMoneyText, _normalExpText);
  GameObject& doubled = offer("DoubleOffer", 320, _doubleMoneyText, _doubleExpText);
  _doubleOffer = &doubled;
  // Made without a click handler; ShowReward binds it.
  _normalButton = &UiFactory::AddButton(normal, "NormalButton", Layout::At({0.5f, 0}, {0, 30}, {400, 90}), "rewardTake",
                                        nullptr, UiColors::Good);
  _doubleButton = &UiFactory::AddButton(doubled, "DoubleButton", Layout::At({0.5f, 0}, {0, 30}, {400, 90}),
                                        "rewardDouble", nullptr, UiColors::Accent);
}

void GameRewardPanel::ShowReward(MatchReward& reward) {
  Panel::Show();
  App::CurrentScope scope(app());
  // Bound afresh each opening.
  if (Button* b = _normalButton.Get()) UiFactory::SetOnClick(*b, [this] { OnNormalButton(); });
  if (Button* b = _doubleButton.Get()) UiFactory::SetOnClick(*b, [this] { OnDoubleButton(); });
  _reward = &reward;
  // Closing hangs on this event, not on the click, so a click that does not lead to Hidden leaves
  // the panel open.
  _paid = reward.Hidden.Subscribe([this] { OnPaid(); });
  // No money won: a video would double nothing worth it, so none is offered.
  if (GameObject* d = _doubleOffer.Get()) d->SetActive(reward.MoneyReward() > 0);
  // Has to follow the assignment of _reward, from which the texts are read.
  Refresh();
}

// With no reward set, the texts keep what they last showed.
void GameRewardPanel::Refresh() {
  MatchReward* reward = _reward.Get();
  if (!reward) return;
  if (Text* t = _normalMoneyText.Get()) t->SetText(reward->NormalMoneyText());
  if (Text* t = _normalExpText.Get()) t->SetText(reward->NormalExpText());
  if (Text* t = _doubleMoneyText.Get()) t->SetText(reward->DoubleMoneyText());
  if (Text* t = _doubleExpText.Get()) t->SetText(reward->DoubleExpText());
}

void GameRewardPanel::OnNormalButton() {
  App::CurrentScope scope(app());
  if (MatchReward* reward = _reward.Get()) reward->OnNormalButton();
}

void GameRewardPanel::OnDoubleButton() {
  App::CurrentScope scope(app());
  MatchReward* reward = _reward.Get();
  // Checked ahead of both branches, so a reward that is no longer open gets neither call.
  if (!reward || !reward->IsOpen()) return;
  // Without the ads front the doubled reward is paid at once, as every watch
  // button does.
  if (AdsManager::Instance())
    reward->OnDoubleButton();
  else
    reward->OnAdShown();
}

// The subscription goes first, so this reward cannot call in again. Closed is raised last, when
// listeners find the panel already hidden; _reward is not reset here.
void GameRewardPanel::OnPaid() {
  _paid = {};
  Hide();
  Closed.Raise();
}

}  // namespace doz
