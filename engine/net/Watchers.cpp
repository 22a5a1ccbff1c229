/*
 * Keeps the set in the App's services: Of creates it when absent, while IsWatcher uses Find and
 * creates nothing.
 */
#include "engine/net/Watchers.h"

#include "engine/App.h"

namespace doz::net {

Watchers& Watchers::Of(App& app) { return app.Services().GetOrEmplace<Watchers>(); }

const Watchers* Watchers::Find(App& app) { return app.Services().Find<Watchers>(); }

bool IsWatcher(App& app, PlayerId player) {
  const Watchers* w = Watchers::Find(app);
  return w && w->IsWatcher(player);
}

}  // namespace doz::net
