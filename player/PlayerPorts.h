#pragma once
// What the human character needs from the match rules, the roster, the items
// and the in-match display, as small interfaces those subsystems fill. Each is
// optional: a client without one (a test, a menu scene) skips what it would do,
// as the character skips any missing manager. Per client, in the App's services.
#include <memory>
#include <string>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/App.h"
#include "engine/Mathf.h"

namespace doz {

class Collider;
class Component;

// The match controller, the roster and the lift, as the character calls them.
class IPlayerMatchRules {
 public:
  virtual ~IPlayerMatchRules() = default;
  // The owner asks to come back (dead, fallen out): in a cage when lockCage.
  virtual void RespawnPlayer(bool lockCage) = 0;
  // Opens the prisoner's cage, gives the controls back and clears the prisoner state.
  virtual void UnlockCage() = 0;
  virtual void AddKey() = 0;
  // The prisoner took this client's release: one of its keys is spent and the release scored.
  virtual void OnAllyReleaseAccepted() = 0;
  // The escape cut-scene runs: deaths and respawns are no longer asked for.
  virtual bool IsFinalCutscene() const = 0;
  virtual PlayerId DovedozozPlayerId() const = 0;
  // The local participant plays the Dozivaduv.
  virtual bool IsDovedozoz() const = 0;
  virtual bool IsDovedozozWin() const = 0;
  // A Dozivaduv is in the match and has armor left.
  virtual bool DovedozozHasArmor() const = 0;
  virtual void OnKilledByDovedozoz() = 0;
  virtual void OnItemSet() = 0;
  // The lift socket that takes the named item blinks (or stops).
  virtual void BlinkSocket(const std::string& itemName, bool blink) = 0;
  // Bounds on what another client says about a character (the match knows the
  // cages and the characters): a respawn lands at a free cage (or the
  // player's own); a rescuer is a free, living human beside the prisoner (his
  // first try at each imprisonment counts toward what his final line may claim).
  virtual Result<void> CheckRespawnPoint(PlayerId player, Vec3 position) const = 0;
  virtual Result<void> AcceptRescuer(PlayerId rescuer, Vec3 prisonerPosition, bool firstTry) = 0;
};

enum class PlayerButton { Action, Drop, Microphone, Axe };
// Mark: the panel that stays up while the local player is marked (its button
// clears the mark); MaskTutorial: the one-time notice of what the mask means.
enum class PlayerPanel { Respawn, Cage, LiftPartHint, MaskTutorial, Mark };

// The in-match display, the mini-map and the world markers.
class IPlayerDisplay {
 public:
  virtual ~IPlayerDisplay() = default;
  virtual void UpdatePlayerHealth(float part) = 0;
  virtual void UpdatePlayerArmor(float part) = 0;
  virtual void ShowButton(PlayerButton button, bool show) = 0;
  virtual void ShowPanel(PlayerPanel panel, bool show) = 0;
  virtual void ShowHealthRestored() = 0;
  virtual void ShowDovedozozBars(bool health, bool armor) = 0;
  virtual void UpdatePlayerPosition(Vec3 position, Quat rotation) = 0;
  virtual void UpdateOtherPlayerPosition(PlayerId player, Vec3 position) = 0;
  // Another player's map mark goes (he left the room).
  virtual void RemoveOtherPlayerView(PlayerId player) = 0;
  // A lift part's map mark, by the part's view id: made when missing, removed on pick-up.
  virtual void UpdateItemPosition(int32_t itemId, Vec3 position) = 0;
  virtual void RemoveItemView(int32_t itemId) = 0;
  virtual void ShowPrisonerView(PlayerId player, Vec3 position) = 0;
  virtual void RemovePrisonerView(PlayerId player) = 0;
  virtual void SetLiftGuide(bool on) = 0;
  virtual void ShowMarker(Collider& target) = 0;
  virtual void HideMarker(Collider& target) = 0;
};

// What the action button uses (doors, cages, lift parts, the lift button).
class IInteractable {
 public:
  virtual ~IInteractable() = default;
  virtual bool IsInteractableActive() const = 0;
  virtual void Interact(PlayerId player) = 0;
};

// A lift part or other item a player carries.
class ICarriable {
 public:
  virtual ~ICarriable() = default;
  virtual const std::string& ItemName() const = 0;
  // The template of the copy shown in the carrier's hand.
  virtual const std::string& CarriedLookTemplate() const = 0;
  virtual void CmdDrop(Vec3 position) = 0;
  virtual void MasterRespawn() = 0;
  // The item's replicated view is this client's.
  virtual bool IsMine() const = 0;
};

// A key or first-aid kit lying in the maze.
class IBoostPickup {
 public:
  virtual ~IBoostPickup() = default;
  virtual bool IsPickupActive() const = 0;
  virtual void CmdOnPickUp() = 0;
};

// The session's roster of the room: it finds a player's character through the
// player's tag, which the character sets when the network creates it.
class IPlayerRoster {
 public:
  virtual ~IPlayerRoster() = default;
  virtual void SetPlayerTag(PlayerId player, Component& character) = 0;
};

struct PlayerPorts {
  std::unique_ptr<IPlayerMatchRules> match;
  std::unique_ptr<IPlayerDisplay> display;
  std::unique_ptr<IPlayerRoster> roster;

  static PlayerPorts& Of(App& app) { return app.Services().GetOrEmplace<PlayerPorts>(); }
  static IPlayerMatchRules* Match(App& app) { return Of(app).match.get(); }
  static IPlayerDisplay* Display(App& app) { return Of(app).display.get(); }
  static IPlayerRoster* Roster(App& app) { return Of(app).roster.get(); }
};

}  // namespace doz
