/*
 * Shows a column of region buttons, holds one code as the pending choice and, on apply, saves it
 * and reconnects. Opening the panel, a click and Refresh all go through Select, which sets the
 * choice and repaints the buttons together. Nothing is stored until OnApplyClicked, which listens
 * for the outcome of the reconnect before starting it; FinishReconnect then ends the listening and
 * closes the connection panel.
 */
#include "session/RegionPanel.h"

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "progression/PlayerData.h"
#include "services/LocalizationManager.h"
#include "session/NetworkManager.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

void RegionButton::SetSelected(bool selected) {
  if (Image* bg = _backImage.Get()) bg->SetColor(selected ? UiColors::White : UiColors::Clear);
  if (Text* t = _regionText.Get()) t->SetColor(selected ? UiColors::Black : UiColors::White);
}

void RegionPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(60, 80), "regionTitle", 52);
  _regionButtons.clear();
  for (size_t i = 0; i < _regions.size(); ++i) {
    const std::string code = _regions[i];
    // Rows step down by 110: the three default codes stand at y 220, 110 and 0.
    Button& btn =
        UiFactory::AddButton(root, "Region_" + code, Layout::Center(0, 220 - 110.0f * static_cast<float>(i), 600, 96),
                             "", nullptr, UiColors::Clear);
    auto& rb = btn.gameObject().AddComponent<RegionButton>();
    rb._regionCode = code;
    rb._btn = &btn;
    rb._backImage = btn.GetComponent<Image>();
    rb._regionText = &UiFactory::AddLocalizedText(btn.gameObject(), "Label", Layout::Stretch(4), code, 34);
    rb._rootPanel = this;
    UiFactory::SetOnClick(btn, [this, code] { Select(code); });
    _regionButtons.push_back(&rb);
  }
  UiFactory::AddButton(
      root, "ApplyButton", Layout::At({1, 0}, {-40, 40}, {300, 90}), "apply", [this] { OnApplyClicked(); },
      UiColors::Good);
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back",
                       [this] { OnBackClicked(); });
}

void RegionPanel::Show() {
  Panel::Show();
  NetworkManager* network = app().GetInstance<NetworkManager>();
  // Opening the panel drops a choice that was not applied. Without a manager the choice is empty,
  // and apply then just closes the panel.
  Select(network ? network->Region() : "");
}

// Select receives a reference to the very field it assigns; std::string allows that
// self-assignment, and the effect is a repaint.
void RegionPanel::Refresh() { Select(_selectedRegion); }

void RegionPanel::Select(const std::string& code) {
  _selectedRegion = code;
  for (auto& b : _regionButtons)
    if (RegionButton* rb = b.Get()) rb->SetSelected(rb->_regionCode == code);
}

std::string RegionPanel::StoredRegion(App& app) {
  App::CurrentScope scope(app);
  // The flag decides: a stored code without it counts as no choice.
  if (!PlayerData::ReadFlag("IsRegionSelected")) return "";
  return app.Store().GetString("RegionSelected", "");
}

void RegionPanel::OnApplyClicked() {
  App::CurrentScope scope(app());
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (network && !_selectedRegion.empty() && _selectedRegion != network->Region()) {
    {
      // The inner block ends the change before the reconnect starts; without it the change would
      // stay open across ConnectToService.
      auto change = PlayerData::BeginChange();
      PlayerData::SetIsRegionSelected(true);
      PlayerData::SetRegionSelected(_selectedRegion);
    }
    // Both subscriptions come before ConnectToService, so an outcome raised during that call is
    // not missed.
    _connected = NetworkManager::MasterConnectedEvent().Subscribe([this] {
      FinishReconnect();
      Hide();
    });
    _failed = NetworkManager::MasterFailedEvent().Subscribe([this] { FinishReconnect(); });
    if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->connectionPanel);
    network->ConnectToService();
  }
  // Also reached while the reconnect is still going on; the subscriptions are members and outlast
  // the hiding.
  Hide();
}

void RegionPanel::FinishReconnect() {
  _connected.Reset();
  _failed.Reset();
  if (MenuPanel* menu = MenuPanel::Instance()) {
    MenuPanel::HidePanel(menu->connectionPanel);
    // The start panel shows the region the connection now has.
    if (Panel* start = menu->startPanel.Get()) start->Refresh();
  }
}

}  // namespace doz
