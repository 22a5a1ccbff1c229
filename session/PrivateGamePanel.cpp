/*
 * Builds two panels in code and drives the private-room flow between them. One takes a typed or
 * pasted key, or makes a new one, and hands the network call to _join, whose success callback
 * hides the panel and opens the lobby. The other shows the key, which it reads from NetworkManager
 * each time it opens, so nothing passes directly between the two. Build keeps references to the
 * widgets that the later methods look up again and test before use.
 */
#include "session/PrivateGamePanel.h"

#include "engine/App.h"
#include "engine/ui/Widgets.h"
#include "platform/Clipboard.h"
#include "services/LocalizationManager.h"
#include "session/MyUtility.h"
#include "session/NetworkManager.h"
#include "ui/InputRules.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

// The fallback of 8 lets the panel be built and the clipboard be tested while no NetworkManager
// exists. The field's guard takes the length once, in Build; the other callers ask again each
// time.
int PrivateGamePanel::KeyLength() const {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  return network ? network->PrivateKeyLenght() : 8;
}

void PrivateGamePanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(60, 80), "privateGame", 52);
  UiFactory::AddLocalizedText(root, "KeyHint", Layout::Center(0, 170, 900, 50), "enterKey", 30, UiColors::Muted);
  InputField& field = UiFactory::AddInputField(root, "KeyField", Layout::Center(0, 100, 600, 80));
  Text& message =
      UiFactory::AddLocalizedText(root, "FieldMessage", Layout::Center(0, 30, 900, 44), "", 26, UiColors::Bad);
  message.gameObject().SetActive(false);
  auto& guard = field.gameObject().AddComponent<FieldGuard>();
  guard.rule = InputRules::PrivateKey(KeyLength());
  guard.message = &message;
  _keyField = &field;
  _keyGuard = &guard;
  UiFactory::AddButton(
      root, "ConnectButton", Layout::Center(0, -80, 500, 100), "connect", [this] { OnConnectClicked(); },
      UiColors::Accent);
  UiFactory::AddButton(
      root, "CreateButton", Layout::Center(0, -220, 500, 100), "createGame", [this] { OnCreateClicked(); },
      UiColors::Good);
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back",
                       [this] { OnBackClicked(); });
  // The button's own label is left empty because its text changes with the setting; DrawWatchers
  // writes into the separate child text instead.
  Button& watchers = UiFactory::AddButton(
      root, "WatchersButton", Layout::Center(0, -330, 500, 80), "", [this] { OnWatchersClicked(); }, UiColors::Frame);
  _watchersLabel = &UiFactory::AddText(watchers.gameObject(), "Label", Layout::Stretch(4), "", 26);

  // Stays inactive until OnConnectClicked meets a key that fails the check. Its back button closes
  // only this notice, so the panel and the typed text remain. The handler's reference is bound to
  // the scene object, not to a local of Build, so it still holds after Build returns.
  GameObject& notice = UiFactory::Node(root, "IncorrectKeyPanel", Layout::Stretch());
  UiFactory::AddClickBlocker(notice);
  UiFactory::AddLocalizedText(notice, "Text", Layout::Center(0, 60, 1000, 80), InputRules::IncorrectKeyKey, 40,
                              UiColors::Bad);
  UiFactory::AddButton(notice, "BackButton", Layout::Center(0, -80, 300, 90), "back",
                       [&notice] { notice.SetActive(false); });
  notice.SetActive(false);
  _incorrectKeyPanel = &notice;
}

void PrivateGamePanel::Show() {
  Panel::Show();
  // A key copied elsewhere while the game was in the background is offered on return.
  _focus = ClipboardService::Of(app()).FocusRegained.Subscribe([this] {
    // Nothing here drops the subscription when the panel is hidden, so the handler has to test for
    // that itself.
    if (IsShown()) CheckClipboard();
  });
  if (GameObject* n = _incorrectKeyPanel.Get()) n->SetActive(false);
  // Cleared before CheckClipboard, which leaves a field of full length alone: a key left from the
  // last visit would otherwise keep a newly copied one out.
  if (InputField* f = _keyField.Get()) f->SetText("");
  if (FieldGuard* g = _keyGuard.Get()) g->ShowMessage("");
  CheckClipboard();
  DrawWatchers();
}

void PrivateGamePanel::OnWatchersClicked() {
  // The choice lives in NetworkManager, not in the panel, so it outlasts a closing, and the label
  // is drawn from the value read back.
  NetworkManager::SetAllowWatchers(!NetworkManager::AllowWatchers());
  DrawWatchers();
}

void PrivateGamePanel::DrawWatchers() {
  if (Text* label = _watchersLabel.Get())
    label->SetText(LocalizationManager::GetText(NetworkManager::AllowWatchers() ? "watchersOn" : "watchersOff"));
}

// Compares lengths only; the content is first checked in OnConnectClicked. With a length of 8, a
// field holding "abc" is overwritten by an 8-character clipboard, a field already holding 8
// characters is kept, and a 9-character clipboard is ignored.
void PrivateGamePanel::CheckClipboard() {
  InputField* field = _keyField.Get();
  if (!field) return;
  int length = KeyLength();
  std::string clip = ClipboardService::Of(app()).Get().GetText();
  if (static_cast<int>(field->text().size()) != length && static_cast<int>(clip.size()) == length) field->SetText(clip);
}

void PrivateGamePanel::OnCreateClicked() {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!network) return;
  // The key is made before the join begins and copied into the callback, which therefore doesn't
  // depend on this function's local.
  std::string key = MyUtility::GetRandomString(app(), KeyLength());
  _join.Begin(
      app(), JoinFlow::Success::CreateRoom, JoinFlow::Fail::JoinFailed,
      [network, key] { network->CreatePrivateRoom(key); },
      [this] {
        Hide();
        if (MenuPanel* menu = MenuPanel::Instance()) {
          MenuPanel::ShowPanel(menu->lobbyPanel);
          MenuPanel::ShowPanel(menu->privateKeyPanel);
        }
      },
      nullptr);
}

void PrivateGamePanel::OnConnectClicked() {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  InputField* field = _keyField.Get();
  if (!network || !field) return;
  // What is sent is the value the check returned, not the raw field text. A failed check returns
  // before _join.Begin, so no join is started.
  auto key = InputRules::CheckPrivateKey(field->text(), KeyLength());
  if (!key) {
    if (GameObject* n = _incorrectKeyPanel.Get()) n->SetActive(true);
    return;
  }
  _join.Begin(
      app(), JoinFlow::Success::JoinRoom, JoinFlow::Fail::JoinFailed,
      [network, k = *key] { network->JoinPrivateRoom(k); },
      [this] {
        Hide();
        if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->lobbyPanel);
      },
      nullptr);
}

void PrivateGamePanel::OnBackClicked() {
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

void PrivateKeyPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 200, 1000, 80), "privateKeyTitle", 44);
  _keyText = &UiFactory::AddText(root, "KeyText", Layout::Center(0, 80, 600, 100), "", 64, UiColors::Accent);
  UiFactory::AddButton(root, "CopyButton", Layout::Center(-170, -80, 300, 90), "copy", [this] { OnCopyClicked(); });
  UiFactory::AddButton(
      root, "OkButton", Layout::Center(170, -80, 300, 90), "ok", [this] { Hide(); }, UiColors::Good);
}

void PrivateKeyPanel::Show() {
  Panel::Show();
  // PrivateKey is static and takes no app, so this panel's app is made the current one until the
  // function ends.
  App::CurrentScope scope(app());
  if (Text* t = _keyText.Get()) t->SetText(NetworkManager::PrivateKey());
}

void PrivateKeyPanel::OnCopyClicked() {
  App::CurrentScope scope(app());
  MyUtility::CopyToClipboard(NetworkManager::PrivateKey());
}

}  // namespace doz
