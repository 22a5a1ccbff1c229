#pragma once
// The senses of a bot in the real game: the local character and its states
// (a human's, or the Dozivaduv's forms, cooldowns and crosshair), the
// gameplay camera, the match's things (lift parts, keys, kits, zombies, the
// lift and its sockets, doors, cages holding allies) and the rooms to
// explore, read from the client's components. Nothing is changed here but
// what a screen asking the same would change (the ghost status is asked afresh).
//
// Searching a client's objects is what costs: the things are looked up in a
// survey every `surveyEvery` seconds (and the maze's fixed pieces once per
// maze), and between surveys only the remembered handles are read, so a
// frame's look costs little however big the maze is. A thing made since the
// last survey is noticed at the next one, as a player needs a moment to see it.
#include <vector>

#include "bots/BotSenses.h"
#include "engine/Ref.h"

namespace doz {
class BoostItem;
class Component;
class Door;
class DovedozozController;
class Generator2D;
class PlayerController;
class RespawnCage;
class Transform;
namespace net {
class ReplicatedView;
}
}  // namespace doz

namespace doz::bots {

class GameSenses : public BotSenses {
 public:
  explicit GameSenses(float surveyEvery = 0.5f) : _surveyEvery(surveyEvery) {}
  bool Sense(App& app, BotWorld& world) override;
  void SetPeople(std::vector<int32_t> ids) override { _people = std::move(ids); }
  // Surveys made so far (tests read it).
  int Surveys() const { return _surveys; }

 private:
  void Survey(App& app);
  void SurveyMaze(App& app, Generator2D& maze);
  void SenseHuman(App& app, PlayerController& human, BotWorld& world);
  void SenseDozivaduv(App& app, DovedozozController& monster, BotWorld& world);
  void SenseThings(App& app, BotWorld& world);

  float _surveyEvery;
  float _nextSurvey = -1;
  int _surveys = 0;
  const Generator2D* _surveyedMaze = nullptr;
  Ref<PlayerController> _human;
  Ref<DovedozozController> _monster;
  std::vector<Ref<PlayerController>> _characters;
  std::vector<Ref<DovedozozController>> _monsters;
  std::vector<Ref<BoostItem>> _keys, _kits;
  // The maze's fixed pieces, with where they stand (they never move).
  struct CageSeen {
    Ref<RespawnCage> cage;
    Vec3 centre{0}, forward{0, 0, 1}, point{0};
  };
  struct DoorSeen {
    Ref<Door> door;
    int32_t id = 0;
    Vec3 at{0};
  };
  std::vector<CageSeen> _cages;
  std::vector<DoorSeen> _doors;
  struct TrapSeen {
    Ref<Component> trap;  // on the trap slot: armed while the slot is shown
    Hazard hazard;
    Ref<Transform> blade;  // a spinner's turning part
    float lastAngle = 0, lastTime = -1, spin = 0;
  };
  std::vector<TrapSeen> _traps;
  std::vector<Vec3> _rooms;
  std::vector<int32_t> _people;
};

}  // namespace doz::bots
