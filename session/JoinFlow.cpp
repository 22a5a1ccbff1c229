/*
 * Runs one room request at a time for a screen: Begin subscribes to the session manager's result
 * events and sends the request, and Finish ends the flow with the matching handler. Cancel drops
 * both subscriptions without calling either handler.
 */
#include "session/JoinFlow.h"

#include "engine/App.h"
#include "session/NetworkManager.h"
#include "ui/MenuPanel.h"
#include "ui/NoticePanel.h"

namespace doz {

bool JoinFlow::Begin(App& app, Success success, Fail fail, const std::function<void()>& request,
                     std::function<void()> onSuccess, std::function<void()> onFailure) {
  App::CurrentScope scope(app);
  NetworkManager* network = app.GetInstance<NetworkManager>();
  if (!network || network->IsConnectingToRoom()) return false;
  Cancel();
  _onSuccess = std::move(onSuccess);
  _onFailure = std::move(onFailure);
  _pending = true;
  App* a = &app;
  if (success == Success::JoinRoom)
    _ok = NetworkManager::JoinRoomEvent().Subscribe([this, a](bool joined) {
      // A result of false does not end the flow; only the failure event below does that.
      if (joined) Finish(*a, true);
    });
  else
    _ok = NetworkManager::CreateRoomEvent().Subscribe([this, a] { Finish(*a, true); });
  Event<>& failure =
      fail == Fail::JoinRandomFailed ? NetworkManager::JoinRandomFailedEvent() : NetworkManager::JoinFailedEvent();
  _fail = failure.Subscribe([this, a] { Finish(*a, false); });
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->connectionPanel);
  // The request goes last, so an answer raised during the call already finds both subscriptions in
  // place.
  request();
  return true;
}

void JoinFlow::Cancel() {
  _ok.Reset();
  _fail.Reset();
  _pending = false;
}

void JoinFlow::Finish(App& app, bool ok) {
  App::CurrentScope scope(app);
  Cancel();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::HidePanel(menu->connectionPanel);
  // The handler is moved out and both members are emptied before it runs, so it can call Begin
  // again without its new handlers being wiped here.
  auto next = std::move(ok ? _onSuccess : _onFailure);
  _onSuccess = nullptr;
  _onFailure = nullptr;
  if (next) next();
  // A failure is said, with what to do, over the screen it returned to.
  if (!ok)
    if (MenuPanel* menu = MenuPanel::Instance())
      if (auto* notice = dynamic_cast<NoticePanel*>(menu->noticePanel.Get()))
        if (NetworkManager* network = app.GetInstance<NetworkManager>()) notice->ShowKey(network->LastFailureKey());
}

}  // namespace doz
