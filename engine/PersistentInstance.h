#pragma once
// The client-wide singletons (the session manager, equipment, achievements,
// ads, analytics): the first one created becomes the class-wide Instance and
// survives scene loads; a later duplicate removes its object at once.
#include "engine/App.h"
#include "engine/GameObject.h"

namespace doz {

// True when `self` is now the Instance.
template <class T>
bool ClaimPersistentInstance(T& self) {
  App& app = self.app();
  if (T* other = app.template GetInstance<T>(); other && other != &self) {
    app.Destroy(self.gameObject());
    return false;
  }
  app.SetInstance<T>(&self);
  app.DontDestroyOnLoad(self.gameObject());
  return true;
}

// The Instance of the client whose frame runs; none outside any client.
template <class T>
T* CurrentInstance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<T>() : nullptr;
}

}  // namespace doz
