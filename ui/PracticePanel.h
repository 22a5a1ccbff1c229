#pragma once
// Practice: a match with bots, from the menu. The player picks how many play
// (2..6, himself among them), how well the bots play and whether he is a
// human (the first choice) or the Dozivaduv; Start asks the
// program's bot host for the room and goes to the lobby once the player is in
// it, where the bots sit down and the match starts. A refusal or a failure
// is said on the panel, with what to do.
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "ui/Panel.h"
#include "ui/UiPorts.h"

namespace doz {

class Button;
class Text;

class PracticePanel : public Panel {
 public:
  static constexpr int MinSeats = 2, MaxSeats = 6, DefaultSeats = 4;

  void Build();
  void Show() override;
  void Update() override;

  void SetSeats(int seats);
  void SelectSkill(const std::string& skill);
  void SelectRole(bool dozivaduv);
  void OnStart();
  void OnBack();
  int Seats() const { return _seats; }
  const std::string& Skill() const { return _skill; }
  bool PlaysDozivaduv() const { return _dozivaduv; }
  bool Waiting() const { return _waiting; }

 private:
  void ShowMessage(const std::string& key, bool bad);

  int _seats = DefaultSeats;
  std::string _skill = FirstBotSkill;
  bool _dozivaduv = false;
  bool _waiting = false;
  float _waited = 0;
  Ref<Text> _seatsText, _message;
  Ref<Button> _start;
  std::vector<std::pair<std::string, Ref<Button>>> _skillButtons;
  Ref<Button> _humanButton, _dozivaduvButton;
};

}  // namespace doz
