#pragma once
// What the enemies need from the roster and the maze, as small interfaces
// those subsystems fill: the humans that can be hunted, the credit for a kill
// or a hit, and the zombie spawn points of the built maze. Per client, in the
// App's services. Without a roster the humans are the Preys of the scene and
// nobody is credited; without spawn points a zombie stays where it was made.
#include <memory>
#include <vector>

#include "common/Types.h"
#include "engine/App.h"

namespace doz {

class Prey;
class Transform;

class IEnemyRoster {
 public:
  virtual ~IEnemyRoster() = default;
  // One Prey per human player; the Dozivaduv's player is not in it.
  virtual const std::vector<Prey*>& GetPreyList() = 0;
  // Master only. An id that names no player of the room is ignored.
  virtual void OnMasterZombieKilled(PlayerId playerId) = 0;
  virtual void OnMasterDovedozozHit(PlayerId playerId) = 0;
  // Every client: what it saw of the scoring events (the final lines are held to it).
  virtual void OnZombieDeathSeen() {}
  virtual void OnDovedozozHitSeen(PlayerId) {}
};

// The roster a client uses until the match rules give it theirs: every active
// Prey of the client's world, gathered once per frame; it credits nobody.
class ScenePreyRoster : public IEnemyRoster {
 public:
  explicit ScenePreyRoster(App& app) : _app(app) {}
  const std::vector<Prey*>& GetPreyList() override;
  void OnMasterZombieKilled(PlayerId) override {}
  void OnMasterDovedozozHit(PlayerId) override {}

 private:
  App& _app;
  std::vector<Prey*> _list;
  uint64_t _frame = ~0ull;
};

// Where the rooms of the built maze keep their zombie spawn points.
class IZombieSpawnPoints {
 public:
  virtual ~IZombieSpawnPoints() = default;
  // Null when the room or the index is unknown.
  virtual Transform* GetZombieSpawnPoint(ViewId roomViewId, int index) = 0;
};

struct EnemyPorts {
  std::unique_ptr<IEnemyRoster> roster;
  std::unique_ptr<IZombieSpawnPoints> spawnPoints;

  static EnemyPorts& Of(App& app) { return app.Services().GetOrEmplace<EnemyPorts>(); }
  static IEnemyRoster& Roster(App& app) {
    EnemyPorts& p = Of(app);
    if (!p.roster) p.roster = std::make_unique<ScenePreyRoster>(app);
    return *p.roster;
  }
  static IZombieSpawnPoints* SpawnPoints(App& app) { return Of(app).spawnPoints.get(); }
};

inline void SetEnemyRoster(App& app, std::unique_ptr<IEnemyRoster> roster) {
  EnemyPorts::Of(app).roster = std::move(roster);
}
inline void SetZombieSpawnPoints(App& app, std::unique_ptr<IZombieSpawnPoints> points) {
  EnemyPorts::Of(app).spawnPoints = std::move(points);
}

}  // namespace doz
