#include "engine/Object.h"

namespace doz {

ObjectId ObjectRegistry::Add(Object* obj) {
  uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<uint32_t>(_entries.size());
    _entries.push_back({});
  }
  Entry& e = _entries[index];
  e.ptr = obj;
  if (++e.generation == 0) e.generation = 1;
  return {index, e.generation};
}

void ObjectRegistry::Remove(ObjectId id) {
  if (id.index >= _entries.size()) return;
  Entry& e = _entries[id.index];
  if (e.generation != id.generation || e.ptr == nullptr) return;
  e.ptr = nullptr;
  // Bump now so stale handles stop resolving even before the slot is reused.
  if (++e.generation == 0) e.generation = 1;
  _free.push_back(id.index);
}

}  // namespace doz
