#pragma once
// The four trap kinds, built into a room furnishing's trap slot: a steam vent
// (TrapFreezer with its FreezeTrigger), a slowing zone (SlowingTrigger),
// spikes (SpikesHitCollider) and a spinner (HitTrigger turned by a
// PhysicsRotator). Each slot holds one trap; the slot's object is the trap,
// so arming a slot (RoomObject::RpcEnableTraps) switches its trap on.
#include <cstddef>

namespace doz {

class App;
class GameObject;
struct TrapTuning;

enum class TrapKind { Freezer = 0, Slowing = 1, Spikes = 2, Spinner = 3 };
inline constexpr int TrapKindCount = 4;

// The kind of trap slot `slot` of furnishing `set`: the kinds take turns, so
// every furnishing with four slots or more has all four, and the same template
// gives the same traps on every client.
TrapKind TrapKindOfSlot(size_t set, size_t slot);

// Builds the trap of `kind` under the slot object (on the floor at its origin).
void BuildTrap(App& app, GameObject& slot, TrapKind kind, const TrapTuning& tuning);

}  // namespace doz
