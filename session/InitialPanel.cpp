/*
 * Runs the loading screen on a countdown. Show starts the timer, listens for the connection and
 * begins connecting after a short wait; Update fills the bar and calls GoOn when everything is
 * ready or time is up.
 */
#include "session/InitialPanel.h"

#include "engine/App.h"
#include "services/AdsManager.h"
#include "session/NetworkManager.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

void InitialPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 120, 1000, 100), "gameTitle", 72, UiColors::Accent,
                              true);
  UiFactory::AddLocalizedText(root, "ConnectingText", Layout::Center(0, -40, 900, 60), "connecting", 34);
  UiFactory::AddImage(root, "ProgressBack", Layout::Center(0, -120, 800, 24), UiColors::Frame);
  _progressImage = &UiFactory::AddFill(root, "ProgressFill", Layout::Center(0, -120, 800, 24), UiColors::Accent, 0);
}

void InitialPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  _timer = _maxLoadingTime;
  // Cleared at each Show, so that an earlier connection does not count for this one.
  _isCallback = false;
  _connected = NetworkManager::MasterConnectedEvent().Subscribe([this] {
    _isCallback = true;
    _connected.Reset();
  });
  StartRoutine(ConnectLater());
}

void InitialPanel::Hide() {
  _connected.Reset();
  Panel::Hide();
}

void InitialPanel::Start() {
  AdsManager* ads = app().GetInstance<AdsManager>();
  if (ads && !ads->IsLoaded())
    _adsLoaded = ads->AdsLoadedEvent.Subscribe([this] {
      _isAdsLoaded = true;
      _adsLoaded.Reset();
    });
}

Routine InitialPanel::ConnectLater() {
  co_await Wait(2.0f);
  if (NetworkManager* network = app().GetInstance<NetworkManager>()) network->ConnectToService();
}

// With a limit of 10 seconds and 7.5 left, the result is 0.25. A limit of zero counts as complete
// and avoids the division.
float InitialPanel::Progress() const { return _maxLoadingTime > 0 ? 1.0f - _timer / _maxLoadingTime : 1.0f; }

void InitialPanel::Update() {
  _timer -= app().Time().deltaTime();
  // Once the time is used up the checks below are skipped, so a missing connection or advert
  // cannot hold the player here.
  if (_timer > 0) {
    if (Image* bar = _progressImage.Get()) bar->SetFillAmount(Progress());
    NetworkManager* network = app().GetInstance<NetworkManager>();
    AdsManager* ads = app().GetInstance<AdsManager>();
    // Without an adverts manager there is nothing to wait for.
    bool adsReady = !ads || _isAdsLoaded || ads->IsLoaded();
    if (!network || !network->IsServiceConnected() || !_isCallback || !adsReady) return;
  }
  GoOn();
}

void InitialPanel::GoOn() {
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

}  // namespace doz
