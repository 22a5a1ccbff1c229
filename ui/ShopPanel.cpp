/*
 * Draws the shop and passes the player's clicks on to ShopScreen, which holds the category, the
 * selection and the buying rules. A handler changes that state and then calls Redraw, which
 * repaints tabs, rows and buttons from it, so the widgets keep no shop state of their own. Buying
 * takes two steps: OnBuy opens one of three modals according to the decision, and OnConfirm
 * completes the purchase. Build must come first; Show then opens the shop data before the first
 * Redraw. While the panel is enabled, a change of money redraws it too.
 */
#include "ui/ShopPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "progression/EquipmentPort.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "services/LocalizationManager.h"
#include "ui/AdRequest.h"
#include "ui/Icons.h"
#include "ui/InterfaceModelSpot.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"
#include "ui/UiPorts.h"
#include "ui/ValuesBlock.h"

namespace doz {

namespace {
constexpr Color kLockedBackground{0.3f, 0.12f, 0.12f, 1};
constexpr Color kSelectedBackground{0.45f, 0.38f, 0.12f, 1};

// Makes a full-size child with a click blocker, so the lists behind it cannot be clicked while it
// is open. It is returned active: the caller fills it and has to hide it, as the end of Build
// does.
GameObject& Modal(GameObject& root, const char* name, const char* titleKey) {
  GameObject& m = UiFactory::Node(root, name, Layout::Stretch());
  UiFactory::AddClickBlocker(m);
  UiFactory::AddLocalizedText(m, "Title", Layout::Center(0, 200, 1000, 80), titleKey, 44);
  return m;
}
}  // namespace

void ShopPanel::Build() {
  GameObject& root = gameObject();
  // One offer component serves the whole panel: OnBuy opens it, the close button closes it, and
  // Redraw hides the money modal once it is no longer open.
  _moneyOffer = &root.AddComponent<NotEnoughMoneyOffer>();
  UiFactory::AddImage(root, "Background", Layout::Stretch(), UiColors::Backdrop).SetRaycastTarget(false);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(20, 70), "shopTitle", 48);
  GameObject& values = UiFactory::Node(root, "ValuesBlock", Layout::At({0, 1}, {30, -30}, {600, 70}));
  values.AddComponent<ValuesBlock>().Build();

  _tabs.clear();
  // The loop number is cast to ShopItemType, so the types must run from 0 without gaps. A tab's
  // place in _tabs is its type, which Redraw uses to highlight the current one.
  for (int t = 0; t < ShopItemTypeCount; ++t) {
    auto type = static_cast<ShopItemType>(t);
    // The type's name becomes part of the localization key of the label, so renaming a type also
    // changes the key that must exist.
    std::string n(ShopItemTypeName(type));
    Button& tab = UiFactory::AddButton(
        root, "Category_" + n, Layout::At({0, 1}, {30, -130 - 110.0f * static_cast<float>(t)}, {300, 96}), "",
        [this, type] { OnCategory(type); }, UiColors::Frame);
    Image& icon =
        UiFactory::AddImage(tab.gameObject(), "Icon", Layout::At({0, 0.5f}, {10, 0}, {60, 60}), UiColors::White);
    Icons::Apply(icon, Icons::ForShopCategory(type));
    UiFactory::AddLocalizedText(tab.gameObject(), "Label", Layout::At({0, 0.5f}, {80, 0}, {210, 80}),
                                "shopCategory_" + n, 26);
    _tabs.push_back(&tab);
  }

  // Rows of 90 units: the last one ends above the buy button, on a 4:3 screen too.
  auto list = [&](const char* name, const char* titleKey, float x, std::vector<Row>& rows, bool offers) {
    // With 8 rows the last starts at 60 + 90 * 7 = 690 and ends at 774, inside the list's height
    // of 880. Raising Rows by two would run past it.
    GameObject& l = UiFactory::Node(root, name, Layout::At({0, 1}, {x, -130}, {560, 880}));
    UiFactory::AddLocalizedText(l, "Title", Layout::TopBand(0, 50), titleKey, 30, UiColors::Muted);
    rows.clear();
    for (int i = 0; i < Rows; ++i) {
      std::string rowName = std::string(offers ? "Offer" : "Owned") + std::to_string(i);
      Button& b = UiFactory::AddButton(l, rowName, Layout::TopBand(60 + 90.0f * static_cast<float>(i), 84), "", nullptr,
                                       UiColors::Frame);
      Row r;
      r.button = &b;
      r.background = b.GetComponent<Image>();
      r.icon = &UiFactory::AddImage(b.gameObject(), "Icon", Layout::At({0, 0.5f}, {10, 0}, {72, 72}), UiColors::White);
      // The key is a placeholder; Redraw sets the item's own name before the row is shown with an
      // item.
      r.name = &UiFactory::AddLocalizedText(b.gameObject(), "Name", Layout::At({0, 0.5f}, {95, 14}, {300, 50}),
                                            "shopTitle", 26);
      // Offer rows get a price and a level, owned rows get the equipped mark. The Refs of the
      // other kind stay empty, so code that handles a Row must check them.
      if (offers) {
        r.price = &UiFactory::AddText(b.gameObject(), "PriceText", Layout::At({1, 0.5f}, {-12, 14}, {140, 50}), "", 28,
                                      UiColors::Accent);
        r.level = &UiFactory::AddText(b.gameObject(), "LevelText", Layout::At({0, 0.5f}, {95, -22}, {300, 40}), "", 22,
                                      UiColors::Muted);
      } else {
        r.equippedMark = &UiFactory::AddImage(b.gameObject(), "EquippedMark", Layout::At({1, 0.5f}, {-12, 0}, {44, 44}),
                                              UiColors::Good, "shape:circle")
                              .gameObject();
      }
      int index = i;
      // The click carries the row's position, not an item id. The handler looks the item up at
      // click time, because the same row shows other items after a change of category.
      UiFactory::SetOnClick(b, [this, index, offers] { offers ? OnOfferRow(index) : OnOwnedRow(index); });
      rows.push_back(r);
    }
  };
  list("OwnedList", "shopOwned", 360, _owned, false);
  list("OfferList", "shopOffers", 950, _offers, true);

  // The buy and apply buttons share one place on the screen; Redraw turns each on or off from the
  // current selection.
  _buyButton = &UiFactory::AddButton(
      root, "BuyButton", Layout::At({1, 0}, {-40, 40}, {340, 100}), "shopBuy", [this] { OnBuy(); }, UiColors::Accent);
  _applyButton = &UiFactory::AddButton(
      root, "ApplyButton", Layout::At({1, 0}, {-40, 40}, {340, 100}), "shopApply", [this] { OnApply(); },
      UiColors::Good);
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] { OnBack(); });

  GameObject& confirm = Modal(root, "ConfirmPanel", "shopConfirmTitle");
  _confirmIcon = &UiFactory::AddImage(confirm, "Icon", Layout::Center(0, 60, 160, 160), UiColors::White);
  _confirmPrice = &UiFactory::AddText(confirm, "PriceText", Layout::Center(0, -60, 400, 60), "", 40, UiColors::Accent);
  UiFactory::AddButton(
      confirm, "ConfirmButton", Layout::Center(170, -180, 300, 90), "shopConfirm", [this] { OnConfirm(); },
      UiColors::Good);
  // Capturing a local reference by reference binds to the object it refers to, so the callback
  // stays valid after Build returns, as long as the modal exists. The button is the modal's own
  // child.
  UiFactory::AddButton(confirm, "CancelButton", Layout::Center(-170, -180, 300, 90), "cancel",
                       [&confirm] { confirm.SetActive(false); });
  _confirmPanel = &confirm;

  GameObject& money = Modal(root, "NotEnoughMoneyPanel", "notEnoughMoneyTitle");
  Image& coin = UiFactory::AddImage(money, "MoneyIcon", Layout::Center(-120, 60, 90, 90), UiColors::White);
  Icons::Apply(coin, Icons::Money());
  _moneyRewardText =
      &UiFactory::AddText(money, "RewardText", Layout::Center(60, 60, 300, 80), "", 48, UiColors::Accent);
  UiFactory::AddButton(
      money, "WatchButton", Layout::Center(0, -80, 600, 100), "notEnoughMoneyWatch", [this] { OnWatchForMoney(); },
      UiColors::Good);
  // Closing the modal also closes the offer. Hiding the panel alone would leave the offer open
  // with nothing on screen.
  UiFactory::AddButton(money, "CloseButton", Layout::Center(0, -200, 300, 90), "close", [this, &money] {
    if (NotEnoughMoneyOffer* offer = _moneyOffer.Get()) offer->Close();
    money.SetActive(false);
  });
  _notEnoughMoneyPanel = &money;

  GameObject& level = Modal(root, "NotEnoughLevelPanel", "notEnoughLevelTitle");
  _levelNeededText = &UiFactory::AddText(level, "LevelText", Layout::Center(0, 40, 600, 70), "", 40, UiColors::Bad);
  UiFactory::AddButton(level, "CloseButton", Layout::Center(0, -120, 300, 90), "close",
                       [&level] { level.SetActive(false); });
  _notEnoughLevelPanel = &level;

  // The modals were built active, so they are hidden together once their contents exist.
  for (GameObject* g : {&confirm, &money, &level}) g->SetActive(false);
}

// A modal left open at the last visit is hidden first. The shop is opened before Redraw, which
// reads the category and selection from it.
void ShopPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  for (auto* g : {_confirmPanel.Get(), _notEnoughMoneyPanel.Get(), _notEnoughLevelPanel.Get()})
    if (g) g->SetActive(false);
  _shop.Open();
  if (IMenuSession* menu = UiPorts::MenuSession(app())) menu->ShowShopModels();
  Redraw();
}

// The models belong to the menu session and not to this panel, so they must be put away
// separately; without a session there is nothing to hide.
void ShopPanel::Hide() {
  if (IMenuSession* menu = UiPorts::MenuSession(app())) menu->HideShopModels();
  Panel::Hide();
}

// Money can change while the shop is open, for example through a rewarded video, and the locked
// colours of the offers depend on it. The subscription lasts only while the panel is enabled, so a
// disabled panel is not redrawn; Show redraws when it comes back.
void ShopPanel::OnEnable() {
  App::CurrentScope scope(app());
  _moneyChanged = PlayerData::MoneyChangedEvent().Subscribe([this] { Redraw(); });
}

void ShopPanel::OnDisable() { _moneyChanged.Reset(); }

void ShopPanel::OnCategory(ShopItemType type) {
  App::CurrentScope scope(app());
  _shop.OpenCategory(type);
  Redraw();
}

// Puts an item on the model without equipping it. Does nothing when there is no menu session or
// the session has no model spot.
void ShopPanel::Preview(const std::string& id) {
  IMenuSession* menu = UiPorts::MenuSession(app());
  if (InterfaceModelSpot* spot = menu ? menu->ShopModelSpot() : nullptr) spot->SetEquipView(_shop.CategoryType(), id);
}

// The index comes from a row, while the list may be shorter than the rows: with 3 owned items, 3
// and above are ignored.
void ShopPanel::OnOwnedRow(int index) {
  const auto& owned = _shop.Category().owned;
  if (index < 0 || index >= static_cast<int>(owned.size())) return;
  App::CurrentScope scope(app());
  _shop.SelectOwned(owned[static_cast<size_t>(index)].Id);
  Preview(owned[static_cast<size_t>(index)].Id);
  Redraw();
}

// Selecting an offer does not touch the model; only owned items are previewed, a bought one after
// OnConfirm.
void ShopPanel::OnOfferRow(int index) {
  const auto& offers = _shop.Category().offers;
  if (index < 0 || index >= static_cast<int>(offers.size())) return;
  _shop.SelectOffer(offers[static_cast<size_t>(index)].Id);
  Redraw();
}

// Turns the decision of ShopScreen into a modal. Without a decision or a selected offer nothing
// opens.
void ShopPanel::OnBuy() {
  App::CurrentScope scope(app());
  auto decision = _shop.Buy();
  if (!decision || !_shop.SelectedOffer()) return;
  // The selection holds only an id, so the item is fetched again for its level, price and icon; an
  // id that is not in the shop data ends the attempt.
  const ShopItemData* item = ShopDataManager::ShopData().GetItem(*_shop.SelectedOffer());
  if (!item) return;
  switch (*decision) {
    case BuyDecision::NotEnoughLevel:
      if (Text* t = _levelNeededText.Get())
        t->SetText(fmt::format("{} {}", LocalizationManager::GetText("shopLevel"), item->RequiredLevel));
      if (GameObject* p = _notEnoughLevelPanel.Get()) p->SetActive(true);
      break;
    case BuyDecision::NotEnoughMoney:
      if (NotEnoughMoneyOffer* offer = _moneyOffer.Get()) {
        // The offer is opened before its reward is read, so the text shows the reward of this
        // offer: a reward of 50 reads "+50".
        offer->Open();
        if (Text* t = _moneyRewardText.Get()) t->SetText(fmt::format("+{}", offer->Reward()));
      }
      if (GameObject* p = _notEnoughMoneyPanel.Get()) p->SetActive(true);
      break;
    case BuyDecision::Confirm:
      if (Image* icon = _confirmIcon.Get()) Icons::Apply(*icon, Icons::ForShopItem(*item));
      if (Text* t = _confirmPrice.Get()) t->SetText(std::to_string(item->Price));
      if (GameObject* p = _confirmPanel.Get()) p->SetActive(true);
      break;
  }
}

// When Confirm refuses, the modal stays open and nothing is redrawn. After a purchase the selected
// owned item, if there is one, goes on the model.
void ShopPanel::OnConfirm() {
  App::CurrentScope scope(app());
  if (!_shop.Confirm()) return;
  if (GameObject* p = _confirmPanel.Get()) p->SetActive(false);
  if (_shop.SelectedOwned()) Preview(*_shop.SelectedOwned());
  Redraw();
}

// The redraw moves the equipped mark and brings the apply button up to date.
void ShopPanel::OnApply() {
  App::CurrentScope scope(app());
  _shop.Apply();
  Redraw();
}

void ShopPanel::OnWatchForMoney() {
  App::CurrentScope scope(app());
  NotEnoughMoneyOffer* offer = _moneyOffer.Get();
  if (!offer) return;
  AdRequest::RewardedVideo(offer);
  // The video may be answered during the call or later. If the offer has closed by now, the modal
  // goes at once; otherwise it stays until a later Redraw finds the offer closed.
  if (!offer->IsOpen())
    if (GameObject* p = _notEnoughMoneyPanel.Get()) p->SetActive(false);
}

// Hide runs first, so the shop models are gone before the start panel appears.
void ShopPanel::OnBack() {
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

// Safe to call at any time after Build: it changes no selection and rebuilds the whole picture
// from ShopScreen. It makes the app current itself, because the money event and Refresh arrive
// without going through a handler here.
void ShopPanel::Redraw() {
  App::CurrentScope scope(app());
  // An ad answered later (on a device) closes the money offer when it pays.
  if (GameObject* p = _notEnoughMoneyPanel.Get(); p && p->activeSelf() && !(_moneyOffer && _moneyOffer->IsOpen()))
    p->SetActive(false);
  for (size_t t = 0; t < _tabs.size(); ++t)
    if (Image* bg = _tabs[t].Get() ? _tabs[t]->GetComponent<Image>() : nullptr)
      bg->SetColor(static_cast<int>(_shop.CategoryType()) == static_cast<int>(t) ? UiColors::Button : UiColors::Frame);
  IEquipment* equipment = IEquipment::Instance();
  // Without equipment worn stays null, and then no row gets the equipped mark.
  const ShopItemData* worn = equipment ? equipment->GetSlotItem(_shop.CategoryType()) : nullptr;
  const auto& owned = _shop.Category().owned;
  // Walks the rows and not the items, so rows left over from a longer category are switched off.
  // With 3 items rows 0 to 2 are on and 3 to 7 off; items past the eighth have no row.
  for (size_t i = 0; i < _owned.size(); ++i) {
    Row& r = _owned[i];
    bool on = i < owned.size();
    if (Button* b = r.button.Get()) b->gameObject().SetActive(on);
    if (!on) continue;
    const ShopItemData& item = owned[i];
    if (Image* icon = r.icon.Get()) Icons::Apply(*icon, Icons::ForShopItem(item));
    if (Text* n = r.name.Get()) UiFactory::SetLocalizedKey(*n, item.NameLocKey);
    if (GameObject* m = r.equippedMark.Get()) m->SetActive(worn && worn->Id == item.Id);
    // The selection is optional; when it is empty it equals no id, so every row keeps the plain
    // background.
    if (Image* bg = r.background.Get())
      bg->SetColor(_shop.SelectedOwned() == item.Id ? kSelectedBackground : UiColors::Frame);
  }
  const auto& offers = _shop.Category().offers;
  for (size_t i = 0; i < _offers.size(); ++i) {
    Row& r = _offers[i];
    bool on = i < offers.size();
    if (Button* b = r.button.Get()) b->gameObject().SetActive(on);
    if (!on) continue;
    const ShopItemData& item = offers[i];
    // The locks only choose colours and whether the level line shows. A locked offer can still be
    // selected, and OnBuy then explains what is short.
    OfferLocks locks = GetOfferLocks(item);
    if (Image* icon = r.icon.Get()) Icons::Apply(*icon, Icons::ForShopItem(item));
    if (Text* n = r.name.Get()) UiFactory::SetLocalizedKey(*n, item.NameLocKey);
    if (Text* p = r.price.Get()) {
      p->SetText(std::to_string(item.Price));
      p->SetColor(locks.priceLocked ? UiColors::Bad : UiColors::Accent);
    }
    if (Text* l = r.level.Get()) {
      l->gameObject().SetActive(locks.showsRequiredLevel);
      l->SetText(fmt::format("{} {}", LocalizationManager::GetText("shopLevel"), item.RequiredLevel));
      l->SetColor(locks.levelLocked ? UiColors::Bad : UiColors::Muted);
    }
    // Being selected wins over being locked: a selected offer out of reach has the selected
    // background, while its price or level text stays red.
    if (Image* bg = r.background.Get())
      bg->SetColor(_shop.SelectedOffer() == item.Id ? kSelectedBackground
                   : locks.backgroundLocked         ? kLockedBackground
                                                    : UiColors::Frame);
  }
  if (Button* b = _buyButton.Get()) b->gameObject().SetActive(_shop.SelectedOffer().has_value());
  if (Button* b = _applyButton.Get()) b->gameObject().SetActive(_shop.IsApplyOffered());
}

}  // namespace doz
