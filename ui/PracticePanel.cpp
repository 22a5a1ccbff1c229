/*
 * Lets the player set up a match with bots and waits for its room. Show restores the stored
 * choices through SetSeats, SelectSkill and SelectRole, the same setters the buttons use, so the
 * fields and the highlights stay in step. OnStart stores the choices, asks the bot host for the
 * match and sets _waiting; from then on Update looks for the room. It ends the wait either by
 * going to the lobby or, after kRoomWait seconds, with a message on the panel.
 */
#include "ui/PracticePanel.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/net/RoomService.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"
#include "ui/UiPorts.h"

namespace doz {

namespace {
// Longer than this without the room: the service does not answer.
constexpr float kRoomWait = 15;
}  // namespace

void PracticePanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(60, 90), "practiceTitle", 56);
  UiFactory::AddLocalizedText(root, "Hint", Layout::TopBand(160, 60), "practiceHint", 30, UiColors::Muted);

  UiFactory::AddLocalizedText(root, "SeatsLabel", Layout::Center(-400, 230, 500, 70), "practiceSeats", 36);
  UiFactory::AddButton(
      root, "FewerButton", Layout::Center(0, 230, 110, 100), "practiceFewer", [this] { SetSeats(_seats - 1); },
      UiColors::Button, 48);
  _seatsText = &UiFactory::AddText(root, "SeatsText", Layout::Center(150, 230, 150, 100), "", 56, UiColors::Accent);
  UiFactory::AddButton(
      root, "MoreButton", Layout::Center(300, 230, 110, 100), "practiceMore", [this] { SetSeats(_seats + 1); },
      UiColors::Button, 48);

  UiFactory::AddLocalizedText(root, "SkillLabel", Layout::Center(-400, 100, 500, 70), "practiceSkill", 36);
  _skillButtons.clear();
  // Centres are 270 apart for buttons 250 wide, which leaves gaps of 20: the first sits at -30,
  // the second at 240.
  float x = -30;
  for (const char* skill : BotSkills) {
    std::string s = skill;
    Button& b = UiFactory::AddButton(
        root, "Skill_" + s, Layout::Center(x, 100, 250, 100), "botSkill_" + s, [this, s] { SelectSkill(s); },
        UiColors::Frame, 32);
    _skillButtons.emplace_back(s, &b);
    x += 270;
  }

  // A first match is a human's: the Dozivaduv is a choice, not the tie's outcome.
  UiFactory::AddLocalizedText(root, "RoleLabel", Layout::Center(-400, -30, 500, 70), "practiceRole", 36);
  _humanButton = &UiFactory::AddButton(
      root, "Role_Human", Layout::Center(105, -30, 385, 100), "practiceRoleHuman", [this] { SelectRole(false); },
      UiColors::Frame, 32);
  _dozivaduvButton = &UiFactory::AddButton(
      root, "Role_Dozivaduv", Layout::Center(510, -30, 385, 100), "practiceRoleDozivaduv", [this] { SelectRole(true); },
      UiColors::Frame, 32);

  _message = &UiFactory::AddText(root, "Message", Layout::Center(0, -160, 1400, 90), "", 32);
  _start = &UiFactory::AddButton(
      root, "StartButton", Layout::Center(0, -300, 520, 110), "practiceStart", [this] { OnStart(); }, UiColors::Good,
      44);
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] { OnBack(); });
}

// Stored values are checked before use: a skill not in BotSkills falls back to FirstBotSkill, and
// a seat count of 9 becomes 6. A wait left from an earlier visit is dropped along with its
// message.
void PracticePanel::Show() {
  Panel::Show();
  _waiting = false;
  ShowMessage("", false);
  std::string stored = app().Store().GetString(BotSkillKey, FirstBotSkill);
  SelectSkill(std::find(std::begin(BotSkills), std::end(BotSkills), stored) != std::end(BotSkills) ? stored
                                                                                                   : FirstBotSkill);
  SetSeats(std::clamp(app().Store().GetInt("PracticeSeats", DefaultSeats), MinSeats, MaxSeats));
  SelectRole(app().Store().GetInt(PracticeRoleKey, 0) == 1);
}

void PracticePanel::SelectRole(bool dozivaduv) {
  _dozivaduv = dozivaduv;
  if (Button* b = _humanButton.Get())
    if (auto* img = b->GetComponent<Image>()) img->SetColor(dozivaduv ? UiColors::Frame : UiColors::Accent);
  if (Button* b = _dozivaduvButton.Get())
    if (auto* img = b->GetComponent<Image>()) img->SetColor(dozivaduv ? UiColors::Accent : UiColors::Frame);
}

// The clamp lets the fewer and more buttons pass _seats - 1 and _seats + 1 unchecked: at 6 seats,
// more asks for 7 and stays at 6.
void PracticePanel::SetSeats(int seats) {
  _seats = std::clamp(seats, MinSeats, MaxSeats);
  if (Text* t = _seatsText.Get()) t->SetText(std::to_string(_seats));
}

// Takes the name as given; one that matches no button leaves them all unhighlighted, so Show
// checks the stored name first.
void PracticePanel::SelectSkill(const std::string& skill) {
  _skill = skill;
  for (auto& [name, ref] : _skillButtons)
    if (Button* b = ref.Get()) {
      if (auto* img = b->GetComponent<Image>()) img->SetColor(name == skill ? UiColors::Accent : UiColors::Frame);
    }
}

// An empty key hides the line. The colour tells a failure from plain progress.
void PracticePanel::ShowMessage(const std::string& key, bool bad) {
  Text* t = _message.Get();
  if (!t) return;
  t->gameObject().SetActive(!key.empty());
  if (key.empty()) return;
  t->SetColor(bad ? UiColors::Bad : UiColors::Text);
  UiFactory::SetLocalizedKey(*t, key);
}

// A press during a wait is ignored, so one wait makes one request. Without a host nothing is
// stored either.
void PracticePanel::OnStart() {
  if (_waiting) return;
  IBotHost* host = UiPorts::BotHost(app());
  if (!host) {
    ShowMessage("practiceUnavailable", true);
    return;
  }
  KeyValueStore& store = app().Store();
  // Stored before the host is asked, so the choices are kept for the next visit even when the
  // start is refused.
  store.SetString(BotSkillKey, _skill);
  store.SetInt("PracticeSeats", _seats);
  store.SetInt(PracticeRoleKey, _dozivaduv ? 1 : 0);
  (void)store.Save();
  Result<void> started = host->StartPractice(_seats, _skill, _dozivaduv);
  if (!started) {
    // The host's error is used as a localization key, not as ready text.
    ShowMessage(started.Error(), true);
    return;
  }
  _waiting = true;
  _waited = 0;
  ShowMessage("practiceStarting", false);
}

void PracticePanel::Update() {
  if (!_waiting) return;
  // Unscaled time, so the wait runs in real seconds whatever the game's time scale.
  _waited += app().Time().unscaledDeltaTime();
  // The room is looked for before the time limit, so one that is there on the very frame the limit
  // passes still leads to the lobby.
  if (net::RoomService::Of(app()).InRoom()) {
    _waiting = false;
    Hide();
    if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->lobbyPanel);
    return;
  }
  if (_waited > kRoomWait) {
    _waiting = false;
    ShowMessage("practiceNoRoom", true);
  }
}

// Ending the wait here keeps Update from opening the lobby after the player has gone back.
void PracticePanel::OnBack() {
  _waiting = false;
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

}  // namespace doz
