#pragma once
// What the screens need from the menu's session side, as a small interface
// that side implements and registers: the screens live below the session
// (its screens derive from ui's Panel), so they never include it.
#include <string>

#include "common/Result.h"
#include "engine/App.h"
#include "engine/Ref.h"

namespace doz {

class InterfaceModelSpot;

// The menu scene's keeper: the connection to the room service and the model
// stands the screens move between.
class IMenuSession {
 public:
  virtual ~IMenuSession() = default;
  virtual bool IsServiceConnected() const = 0;
  virtual void ShowShopModels() = 0;
  virtual void HideShopModels() = 0;
  // The shop stand's first spot, where a previewed item is shown; null without a stand.
  virtual InterfaceModelSpot* ShopModelSpot() const = 0;
  virtual void HideOpenLootboxHolder() = 0;
};

// The program's bot players: a practice match from the menu, and bots in the
// empty seats of a room the player is master of. Skills are the names of
// BotSkills; a failure is the localization key of what to tell the player.
class IBotHost {
 public:
  virtual ~IBotHost() = default;
  // A private room of `seats` (2..6) whose other seats bots take; the match
  // starts once they sit. The player goes to the lobby when the room is his.
  // He plays the Dozivaduv when `playDozivaduv`, else a bot does.
  virtual Result<void> StartPractice(int seats, const std::string& skill, bool playDozivaduv) = 0;
  // Bots in every empty seat of the player's room; how many came.
  virtual Result<int> FillEmptySeats(const std::string& skill) = 0;
};

inline constexpr const char* BotSkills[] = {"easy", "normal", "hard"};
// The profile key of the last chosen skill, and the first choice of a new
// player: bots that leave him time to learn (the monster spares the start room at first).
inline constexpr const char* BotSkillKey = "BotSkill";
inline constexpr const char* FirstBotSkill = "easy";
// The profile key of Practice's last chosen role (1: the Dozivaduv, 0: a human).
inline constexpr const char* PracticeRoleKey = "PracticeDozivaduv";

struct UiPorts {
  // Set by the component that implements it; reads null once that is destroyed.
  Ref<IMenuSession> menuSession;
  // Set by the program that has bots (the desktop game); it outlives the scenes
  // and clears this before it goes.
  IBotHost* botHost = nullptr;

  static UiPorts& Of(App& app) { return app.Services().GetOrEmplace<UiPorts>(); }
  static IBotHost* BotHost(App& app) {
    UiPorts* ports = app.Services().Find<UiPorts>();
    return ports ? ports->botHost : nullptr;
  }
  static IMenuSession* MenuSession(App& app) {
    UiPorts* ports = app.Services().Find<UiPorts>();
    return ports ? ports->menuSession.Get() : nullptr;
  }
};

}  // namespace doz
