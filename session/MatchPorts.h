#pragma once
// What the roster, the cages and the traps need from the match controller of
// the scene, as one small interface it fills (GameController registers itself
// when created). Without one (a test, the menu) they skip what they would do.
#include "common/Types.h"
#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class GameObject;

class IMatchController {
 public:
  virtual ~IMatchController() = default;
  virtual int32_t KeysAmount() const = 0;
  virtual void SetKeysAmount(int32_t keys) = 0;
  // Opens the local prisoner's cage for everybody and gives the controls back.
  virtual void UnlockCage() = 0;
  virtual void EnablePlayerControls(bool enable) = 0;
  virtual bool IsPlayersWin() const = 0;
  virtual bool IsFinalCutscene() const = 0;
  // The local character was network-instantiated by the roster.
  virtual void SetPlayer(GameObject& character) = 0;
  virtual void SetDovedozoz(GameObject& character) = 0;
  // Another player's claim on the cage won over this client's own claim.
  virtual void OnCageTaken(Component& cage) = 0;
};

class MatchController {
 public:
  template <class T>
  static void Register(App& app, T& owner) {
    app.Services().GetOrEmplace<Slot>().owner = Ref<Component>(static_cast<Component*>(&owner));
  }
  static IMatchController* Find(App& app) {
    Slot* slot = app.Services().Find<Slot>();
    return slot ? dynamic_cast<IMatchController*>(slot->owner.Get()) : nullptr;
  }

 private:
  struct Slot {
    Ref<Component> owner;
  };
};

}  // namespace doz
