#pragma once
// What the Dozivaduv needs from the match controller and the in-match display
// beyond what the human character's ports give (PlayerPorts: the final
// cut-scene, who plays the Dozivaduv, the player's own bars, the hit flash and
// the mini-map). Each is optional: without one the Dozivaduv skips what it
// would do. Per client, in the App's services.
#include <glm/vec2.hpp>
#include <memory>

#include "engine/App.h"

namespace doz {

class DovedozozController;

class IDovedozozMatchRules {
 public:
  virtual ~IDovedozozMatchRules() = default;
  // The match has begun: its first door was opened.
  virtual bool IsFirstDoorOpen() const = 0;
  // A copy of the Dozivaduv arrived on a client that is not the master.
  virtual void SetDovedozoz(DovedozozController& dovedozoz) = 0;
};

enum class DovedozozButton { Attack, Aoe, Hide, Revive };

class IDovedozozDisplay {
 public:
  virtual ~IDovedozozDisplay() = default;
  // The Dozivaduv's bars that every client draws.
  virtual void UpdateDovedozozHealth(float part) = 0;
  virtual void UpdateDovedozozArmor(float part) = 0;
  virtual void ShowDovedozozHealthBar(bool show) = 0;
  // The Dozivaduv player's own controls.
  virtual void ShowButton(DovedozozButton button, bool show) = 0;
  virtual void SetButtonCooldown(DovedozozButton button, float progress) = 0;
  virtual void SetHideDelayFill(float fill) = 0;
  virtual void ShowCastSlider(bool show) = 0;
  virtual void SetCastProgress(float progress) = 0;
  virtual void UpdateAimAttackProgress(float progress) = 0;
  // The crosshair: shown while the aim is active (solid form, alive); where on
  // the main canvas, and red while a human is locked on.
  virtual void ShowAim(bool show) = 0;
  virtual void SetAim(glm::vec2 canvasPosition, bool locked) = 0;
  // The size of the canvas the crosshair lives on (0 when there is none).
  virtual glm::vec2 CanvasSize() const = 0;
  virtual void SetGhostVision(bool ghost) = 0;
};

struct DovedozozPorts {
  std::unique_ptr<IDovedozozMatchRules> match;
  std::unique_ptr<IDovedozozDisplay> display;

  static DovedozozPorts& Of(App& app) { return app.Services().GetOrEmplace<DovedozozPorts>(); }
  static IDovedozozMatchRules* Match(App& app) { return Of(app).match.get(); }
  static IDovedozozDisplay* Display(App& app) { return Of(app).display.get(); }
};

}  // namespace doz
