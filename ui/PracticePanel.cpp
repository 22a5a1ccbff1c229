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

  UiFactory::AddLocalizedText(root, "SeatsLabel", Layout::Center(-400, 150, 500, 70), "practiceSeats", 36);
  UiFactory::AddButton(root, "FewerButton", Layout::Center(0, 150, 110, 100), "practiceFewer",
                       [this] { SetSeats(_seats - 1); });
  _seatsText = &UiFactory::AddText(root, "SeatsText", Layout::Center(150, 150, 150, 100), "", 56, UiColors::Accent);
  UiFactory::AddButton(root, "MoreButton", Layout::Center(300, 150, 110, 100), "practiceMore",
                       [this] { SetSeats(_seats + 1); });

  UiFactory::AddLocalizedText(root, "SkillLabel", Layout::Center(-400, 0, 500, 70), "practiceSkill", 36);
  _skillButtons.clear();
  float x = -30;
  for (const char* skill : BotSkills) {
    std::string s = skill;
    Button& b = UiFactory::AddButton(
        root, "Skill_" + s, Layout::Center(x, 0, 250, 100), "botSkill_" + s, [this, s] { SelectSkill(s); },
        UiColors::Frame, 32);
    _skillButtons.emplace_back(s, &b);
    x += 270;
  }

  _message = &UiFactory::AddText(root, "Message", Layout::Center(0, -140, 1400, 110), "", 32);
  _start = &UiFactory::AddButton(
      root, "StartButton", Layout::Center(0, -300, 520, 110), "practiceStart", [this] { OnStart(); }, UiColors::Good,
      44);
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] { OnBack(); });
}

void PracticePanel::Show() {
  Panel::Show();
  _waiting = false;
  ShowMessage("", false);
  std::string stored = app().Store().GetString(BotSkillKey, "normal");
  SelectSkill(std::find(std::begin(BotSkills), std::end(BotSkills), stored) != std::end(BotSkills) ? stored : "normal");
  SetSeats(std::clamp(app().Store().GetInt("PracticeSeats", DefaultSeats), MinSeats, MaxSeats));
}

void PracticePanel::SetSeats(int seats) {
  _seats = std::clamp(seats, MinSeats, MaxSeats);
  if (Text* t = _seatsText.Get()) t->SetText(std::to_string(_seats));
}

void PracticePanel::SelectSkill(const std::string& skill) {
  _skill = skill;
  for (auto& [name, ref] : _skillButtons)
    if (Button* b = ref.Get()) {
      if (auto* img = b->GetComponent<Image>()) img->SetColor(name == skill ? UiColors::Accent : UiColors::Frame);
    }
}

void PracticePanel::ShowMessage(const std::string& key, bool bad) {
  Text* t = _message.Get();
  if (!t) return;
  t->gameObject().SetActive(!key.empty());
  if (key.empty()) return;
  t->SetColor(bad ? UiColors::Bad : UiColors::Text);
  UiFactory::SetLocalizedKey(*t, key);
}

void PracticePanel::OnStart() {
  if (_waiting) return;
  IBotHost* host = UiPorts::BotHost(app());
  if (!host) {
    ShowMessage("practiceUnavailable", true);
    return;
  }
  KeyValueStore& store = app().Store();
  store.SetString(BotSkillKey, _skill);
  store.SetInt("PracticeSeats", _seats);
  (void)store.Save();
  Result<void> started = host->StartPractice(_seats, _skill);
  if (!started) {
    ShowMessage(started.Error(), true);
    return;
  }
  _waiting = true;
  _waited = 0;
  ShowMessage("practiceStarting", false);
}

void PracticePanel::Update() {
  if (!_waiting) return;
  _waited += app().Time().unscaledDeltaTime();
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

void PracticePanel::OnBack() {
  _waiting = false;
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

}  // namespace doz
