#pragma once
// The base of everything a client owns in its world (objects and components),
// and the generational handle table that backs Ref<T>.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace doz {

class App;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
  bool IsNull() const { return generation == 0; }
};

class Object;

// Slots are reused; a slot's generation grows on every reuse, so an old id
// never resolves to a newer object.
class ObjectRegistry {
 public:
  ObjectId Add(Object* obj);
  void Remove(ObjectId id);
  Object* Find(ObjectId id) const {
    if (id.generation == 0 || id.index >= _entries.size()) return nullptr;
    const Entry& e = _entries[id.index];
    return e.generation == id.generation ? e.ptr : nullptr;
  }
  size_t LiveCount() const { return _entries.size() - _free.size(); }

 private:
  struct Entry {
    Object* ptr = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Entry> _entries;
  std::vector<uint32_t> _free;
};

class Object {
 public:
  Object() = default;
  // Copies (for cloning) get their own identity when attached.
  Object(const Object&) {}
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjectId InstanceId() const { return _id; }
  App& app() const { return *_app; }
  const ObjectRegistry* Registry() const { return _registry; }

 private:
  friend class App;
  App* _app = nullptr;
  const ObjectRegistry* _registry = nullptr;
  ObjectId _id;
};

}  // namespace doz
