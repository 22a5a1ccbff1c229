/*
 * Builds the name editor and stores the accepted name. Build creates the field, its guard and the
 * message line, and must run before the other methods have anything to work on. Show loads the
 * stored name, and OnApply checks the text again before saving it.
 */
#include "ui/NamePanel.h"

#include "engine/App.h"
#include "progression/PlayerData.h"
#include "ui/InputRules.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

void NamePanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 200, 1000, 80), "changeName", 48);
  InputField& field = UiFactory::AddInputField(root, "NameField", Layout::Center(0, 80, 700, 80));
  Text& message =
      UiFactory::AddLocalizedText(root, "FieldMessage", Layout::Center(0, 10, 1000, 44), "", 26, UiColors::Bad);
  // The guard gets its message reference only after it is added, so the line is hidden here
  // without relying on the guard's Awake.
  message.gameObject().SetActive(false);
  auto& guard = field.gameObject().AddComponent<FieldGuard>();
  guard.rule = InputRules::Nickname();
  guard.message = &message;
  _field = &field;
  _guard = &guard;
  UiFactory::AddButton(
      root, "ApplyButton", Layout::Center(170, -110, 300, 90), "apply", [this] { OnApply(); }, UiColors::Good);
  UiFactory::AddButton(root, "CancelButton", Layout::Center(-170, -110, 300, 90), "cancel", [this] { OnCancel(); });
}

void NamePanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  if (InputField* f = _field.Get()) f->SetText(PlayerData::PlayerName());
  // Comes after SetText, which may run the guard and bring up a message for the stored name.
  if (FieldGuard* g = _guard.Get()) g->ShowMessage("");
}

void NamePanel::OnApply() {
  InputField* field = _field.Get();
  if (!field) return;
  App::CurrentScope scope(app());
  // An empty field does nothing; a faulty one says why and stores nothing.
  if (field->text().empty()) return;
  // Catches what the guard lets through: a field of only spaces has no refused character but trims
  // to nothing, which gives EmptyNameKey.
  auto name = InputRules::CheckNickname(field->text());
  if (!name) {
    if (FieldGuard* g = _guard.Get()) g->ShowMessage(name.Error());
    return;
  }
  {
    // Both setters run while the change object lives; the block ends before the start panel is
    // refreshed.
    auto change = PlayerData::BeginChange();
    PlayerData::SetIsNameSet(true);
    PlayerData::SetPlayerName(*name);
  }
  if (MenuPanel* menu = MenuPanel::Instance())
    if (Panel* start = menu->startPanel.Get()) start->Refresh();
  Hide();
}

}  // namespace doz
