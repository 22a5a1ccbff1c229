/*
 * Forwards a component's calls to its GameObject and to the App, which applies enabling and runs
 * the routines.
 */
#include "engine/Component.h"

#include "engine/App.h"
#include "engine/GameObject.h"

namespace doz {

Transform& Component::transform() const { return _gameObject->transform(); }
const std::string& Component::name() const { return _gameObject->name(); }

// Does not write _enabled itself but hands the change to the App; an equal value ends here.
void Component::SetEnabled(bool value) {
  if (_enabled == value) return;
  app().SetComponentEnabled(*this, value);
}

bool Component::isActiveAndEnabled() const {
  return _enabled && _awoken && !_destroyed && _gameObject && _gameObject->activeInHierarchy();
}

// Routines are filed under this component's InstanceId, which StopAllRoutines uses to end them; a
// refused start returns 0.
RoutineId Component::StartRoutine(Routine routine) {
  if (!_gameObject || !_gameObject->activeInHierarchy() || _destroyed) {
    app().Log().Error("Routine not started: {} is inactive", _gameObject ? _gameObject->name() : "?");
    return 0;
  }
  return app().Routines().Start(InstanceId(), std::move(routine));
}

void Component::StopRoutine(RoutineId id) { app().Routines().Stop(id); }
void Component::StopAllRoutines() { app().Routines().StopAll(InstanceId()); }

}  // namespace doz
