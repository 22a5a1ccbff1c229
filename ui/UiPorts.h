#pragma once
// What the screens need from the menu's session side, as a small interface
// that side implements and registers: the screens live below the session
// (its screens derive from ui's Panel), so they never include it.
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

struct UiPorts {
  // Set by the component that implements it; reads null once that is destroyed.
  Ref<IMenuSession> menuSession;

  static UiPorts& Of(App& app) { return app.Services().GetOrEmplace<UiPorts>(); }
  static IMenuSession* MenuSession(App& app) {
    UiPorts* ports = app.Services().Find<UiPorts>();
    return ports ? ports->menuSession.Get() : nullptr;
  }
};

}  // namespace doz
