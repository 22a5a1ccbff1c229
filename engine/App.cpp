/*
 * Runs one client: owns its objects, services, clock and random sources and drives them frame by
 * frame. Tick loads a requested scene, advances time, then runs fixed steps, starts, updates,
 * routines and late updates, and carries out queued destroys before the flush and draw hooks.
 * Components come in through AttachComponent and Wake, which lead to Awake, OnEnable and the start
 * queue, and go out through the destroy queues. The current App is kept per thread, and
 * CurrentScope switches it for as long as one App is at work.
 */
#include "engine/App.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/KeyValueStore.h"
#include "engine/Resources.h"
#include "engine/TempDirectory.h"

namespace doz {

namespace {
thread_local App* tCurrent = nullptr;

// The steady clock never runs backwards, so setting the system time does not disturb frame
// lengths.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The log and the random source read _config, not the moved-from parameter, so _config must be
// declared before them in the class. _clockRandom ignores the configured seed; mixing in the
// object's address makes Apps built at the same instant differ.
App::App(AppConfig config)
    : _config(std::move(config)),
      _log(std::make_unique<Logger>(_config.name, _config.logToStderr, _config.logLevel)),
      _random(
          _config.seed.value_or(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()))),
      _clockRandom(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                   reinterpret_cast<uintptr_t>(this)),
      _routines(_time) {
  if (_config.dataDir.empty()) _tempDataDir = std::make_unique<TempDirectory>("dozivaduv-" + _config.name);
  _dataDir = _tempDataDir ? _tempDataDir->path() : _config.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(_dataDir, ec);
  if (ec) _log->Error("Cannot create the data directory {}: {}", _dataDir.string(), ec.message());
  _resources = std::make_unique<doz::Resources>(
      _config.assetsDir.empty() ? doz::Resources::DefaultRoot() : _config.assetsDir, *_log);
  _routines.onError = [this](const std::string& what) { _log->Error("Routine failed: {}", what); };
  if (!tCurrent) tCurrent = this;
}

App::~App() {
  {
    // OnDestroy handlers may ask for App::Current(), so this App is made current during teardown.
    CurrentScope scope(*this);
    // Objects first (their OnDestroy may still use services), then services.
    std::vector<GameObject*> roots;
    // The roots are gathered first because DestroyNow removes entries from _objects as it goes;
    // each root takes its children with it.
    for (auto& o : _objects)
      if (!o->_transform->parent()) roots.push_back(o.get());
    for (GameObject* r : roots) DestroyNow(*r);
    _objects.clear();
    _services.Clear();
    _scenes._active.reset();
    // A refused commit is logged by the store.
    if (_store) (void)_store->Save();
  }
  // The scope above restored the previous current App, which may be this one.
  if (tCurrent == this) tCurrent = nullptr;
  // The store closes before a made-up data directory is removed.
  _store.reset();
  _tempDataDir.reset();
}

App& App::Current() {
  if (!tCurrent) {
    std::fprintf(stderr, "App::Current() used outside any client\n");
    std::abort();
  }
  return *tCurrent;
}
App* App::CurrentOrNull() { return tCurrent; }

App::CurrentScope::CurrentScope(App& app) : _previous(tCurrent) { tCurrent = &app; }
App::CurrentScope::~CurrentScope() { tCurrent = _previous; }

App::BuildScope::BuildScope(App& app) : _app(app) { ++_app._buildDepth; }
App::BuildScope::~BuildScope() {
  // Scopes nest, and only the end of the outermost one wakes what was built, so no Awake runs on a
  // half-built hierarchy.
  if (--_app._buildDepth > 0) return;
  // Wake in creation order; waking may create more objects, which wake at once.
  auto pending = std::move(_app._pendingWake);
  // Waking may open another build scope that fills _pendingWake again, so the loop works on the
  // list moved out above.
  _app._pendingWake.clear();
  for (auto& r : pending)
    if (Component* c = r.Get()) _app.Wake(*c);
}

// Opened on first use; the destructor saves only a store that was opened.
KeyValueStore& App::Store() {
  if (!_store) _store = std::make_unique<KeyValueStore>(_dataDir / "store.sqlite", *_log);
  return *_store;
}

// ---------------------------------------------------------------- frame loop

void App::Tick() {
  if (_fixedFrame) return Tick(*_fixedFrame);
  double now = WallSeconds();
  // The first frame has no earlier reading and gets a length of 0.
  float dt = _lastWallClock ? static_cast<float>(now - *_lastWallClock) : 0.0f;
  _lastWallClock = now;
  Tick(dt);
}

// Phases 0, 1 and 2 are FixedUpdate, Update and LateUpdate. The loop goes by index because a
// callback may add components and make the list reallocate. Null entries are components already
// unlinked, whose slots ProcessDestroys closes later.
template <class F>
void App::ForEachInPhase(int phase, F&& f) {
  auto& list = _phaseLists[phase];
  size_t n = list.size();  // components added meanwhile wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c && c->_started && c->_enabled && !c->_destroyed && c->_gameObject->_activeInHierarchy) f(*c);
  }
}

void App::Tick(float dt) {
  CurrentScope scope(*this);
  if (dt < 0) dt = 0;
  LoadPendingScene();

  _time._unscaledDeltaTime = dt;
  // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a stall of 2
  // seconds gives 0.1 * 0.5 = 0.05 of game time, while unscaled time advances by the full 2.
  _time._deltaTime = std::min(dt, _time._maximumDeltaTime) * _time._timeScale;
  _time._unscaledTime += dt;
  _time._time += _time._deltaTime;
  ++_time._frameCount;

  _hooks.input.Raise();
  _hooks.dispatch.Raise();

  // The remainder carries over: with a step of 0.02, a first frame of 0.05 runs two steps and
  // leaves 0.01 for the next frame.
  _time._fixedAccumulator += _time._deltaTime;
  // A small tolerance so that frames of exactly the fixed step run one step each.
  while (_time._fixedAccumulator + 1e-9 >= _time._fixedDeltaTime) {
    _time._fixedAccumulator -= _time._fixedDeltaTime;
    // Run before each step, so an object made in the previous step gets its Start before its first
    // FixedUpdate; ForEachInPhase passes over components that have not started.
    RunStarts();
    _time._inFixed = true;
    _time._fixedTime += _time._fixedDeltaTime;
    ForEachInPhase(0, [](Component& c) { c.FixedUpdate(); });
    _hooks.physicsStep.Raise();
    _time._inFixed = false;
  }

  RunStarts();
  ForEachInPhase(1, [](Component& c) { c.Update(); });
  _routines.ResumeFrameWaits();

  ForEachInPhase(2, [](Component& c) { c.LateUpdate(); });
  _routines.ResumeEndOfFrame();

  ProcessDestroys();
  _hooks.flush.Raise();
  _hooks.draw.Raise();
}

// The limit of 64 rounds keeps Starts that go on creating objects from hanging the frame; what is
// left stays queued for the next call.
void App::RunStarts() {
  // Start may create objects whose Start also belongs before the next update.
  for (int round = 0; round < 64 && !_startQueue.empty(); ++round) {
    auto queue = std::move(_startQueue);
    _startQueue.clear();
    for (auto& r : queue) {
      Component* c = r.Get();
      if (!c) continue;
      c->_startQueued = false;
      // A component disabled since it was queued loses its place here, and Wake queues it again
      // once it is enabled.
      if (c->_started || !c->isActiveAndEnabled()) continue;
      c->_started = true;
      c->Start();
    }
  }
}

// ---------------------------------------------------------------- objects

GameObject& App::CreateGameObject(std::string name) {
  auto owned = std::make_unique<GameObject>(std::move(name));
  GameObject& go = *owned;
  go._app = this;
  go._registry = &_registry;
  go._id = _registry.Add(&go);
  go._storeIndex = _objects.size();
  _objects.push_back(std::move(owned));
  go._activeInHierarchy = true;
  // The transform is wired by hand instead of through AttachComponent. It counts as awake and
  // started from the outset, and the lifecycle code passes over it by _isTransform.
  auto t = std::make_unique<Transform>();
  t->_isTransform = true;
  go._transform = t.get();
  t->_gameObject = &go;
  t->_app = this;
  t->_registry = &_registry;
  t->_id = _registry.Add(t.get());
  t->_awoken = true;
  t->_started = true;
  go._components.push_back(std::move(t));
  return go;
}

// Bit p of _phases enters the component in phase list p: a mask of 5 has bits 0 and 2 set, giving
// FixedUpdate and LateUpdate. It is listed even while its object is inactive, because activity is
// checked each time a phase runs.
void App::AttachComponent(GameObject& go, Component& c) {
  c._app = this;
  c._registry = &_registry;
  c._id = _registry.Add(&c);
  for (int p = 0; p < 3; ++p)
    if (c._phases & (1 << p)) {
      c._phaseIndex[p] = static_cast<int32_t>(_phaseLists[p].size());
      _phaseLists[p].push_back(&c);
    }
  if (go._activeInHierarchy) Wake(c);
}

// Can be called repeatedly, on attaching, activating or enabling: the flags allow one Awake, one
// OnEnable per enabling and one pending place in the start queue. Inside a build scope the whole
// sequence is put off until the scope ends.
void App::Wake(Component& c) {
  if (c._destroyed) return;
  if (_buildDepth > 0) {
    _pendingWake.emplace_back(&c);
    return;
  }
  GameObject& go = *c._gameObject;
  if (!go._activeInHierarchy) return;  // woken when its object becomes active
  if (!c._awoken) {
    c._awoken = true;
    c.Awake();
  }
  // Checked anew because Awake may have disabled the component or deactivated its object.
  if (c._enabled && !c._enabledCalled && go._activeInHierarchy && !c._destroyed) {
    c._enabledCalled = true;
    c.OnEnable();
  }
  if (!c._started && !c._startQueued && c.isActiveAndEnabled()) {
    c._startQueued = true;
    _startQueue.emplace_back(&c);
  }
}

void App::SetComponentEnabled(Component& c, bool value) {
  if (c._isTransform) return;
  c._enabled = value;
  // Before Awake, or on an inactive object, only the flag is recorded; Wake acts on it later.
  if (!c._gameObject->_activeInHierarchy || !c._awoken) return;
  if (value) {
    Wake(c);
  } else if (c._enabledCalled) {
    c._enabledCalled = false;
    c.OnDisable();
  }
}

void App::RefreshActive(GameObject& go) {
  Transform* parent = go._transform->parent();
  bool now = go._activeSelf && (!parent || parent->gameObject()._activeInHierarchy);
  // Children depend on this object through _activeInHierarchy alone, so when it does not change
  // there is nothing to pass down.
  if (now == go._activeInHierarchy) return;
  go._activeInHierarchy = now;
  if (now) {
    // Goes by index because Awake or OnEnable may add components and move the vector's storage.
    for (size_t i = 0; i < go._components.size(); ++i) {
      Component& c = *go._components[i];
      if (!c._isTransform) Wake(c);
    }
  } else {
    Deactivate(go);
  }
  auto children = go._transform->children();
  for (Transform* child : children) RefreshActive(child->gameObject());
}

void App::Deactivate(GameObject& go) {
  for (size_t i = 0; i < go._components.size(); ++i) {
    Component& c = *go._components[i];
    if (c._isTransform) continue;
    // Routines end when their object goes inactive.
    _routines.StopAll(c.InstanceId());
    if (c._enabledCalled) {
      c._enabledCalled = false;
      c.OnDisable();
    }
  }
}

GameObject* App::Instantiate(const std::string& templateName, glm::vec3 position, Quat rotation, Transform* parent) {
  const TemplateRegistry::Builder* b = _templates.Find(templateName);
  if (!b) {
    _log->Error("Instantiate: no template named \"{}\"", templateName);
    return nullptr;
  }
  // Holds back waking until the parent and pose are set. The pose is applied after parenting, so
  // position and rotation are world values and not relative to the parent.
  BuildScope scope(*this);
  GameObject& go = (*b)(*this);
  if (parent) go.transform().SetParent(parent, false);
  go.transform().SetPosition(position);
  go.transform().SetRotation(rotation);
  return &go;
}

GameObject& App::Instantiate(const GameObject& original) {
  BuildScope scope(*this);
  GameObject& copy = CloneHierarchy(original, nullptr);
  copy.SetName(original.name() + "(Clone)");
  return copy;
}

GameObject& App::Instantiate(const GameObject& original, glm::vec3 position, Quat rotation) {
  // The pose is set inside the build scope, so Awake already sees it.
  BuildScope scope(*this);
  // The inner call opens a nested scope; its end takes the depth from 2 to 1 at the least, so
  // nothing wakes before the pose is set.
  GameObject& copy = Instantiate(original);
  copy.transform().SetPosition(position);
  copy.transform().SetRotation(rotation);
  return copy;
}

// Copies the object, its components and then its children recursively. Callers hold a BuildScope,
// so no copy wakes before the whole tree exists.
GameObject& App::CloneHierarchy(const GameObject& original, Transform* parent) {
  GameObject& go = CreateGameObject(original.name());
  go._tag = original._tag;
  go._layer = original._layer;
  if (parent) go.transform().SetParent(parent, false);
  const Transform& ot = original.transform();
  go.transform().SetLocalPosition(ot.localPosition());
  go.transform().SetLocalRotation(ot.localRotation());
  go.transform().SetLocalScale(ot.localScale());
  go.SetActive(original._activeSelf);
  for (auto& c : original._components) {
    if (c->_isTransform || c->_destroyed) continue;
    std::unique_ptr<Component> copy = c->Clone();
    if (!copy) {
      _log->Error("Instantiate: a component of {} cannot be copied and was left out", original.name());
      continue;
    }
    go.Attach(std::move(copy));
  }
  for (Transform* child : ot.children()) CloneHierarchy(child->gameObject(), &go.transform());
  return go;
}

void App::Destroy(GameObject& obj, float delay) {
  if (delay > 0) {
    // Due by game time, so the delay stretches or shrinks with the time scale.
    _delayedDestroys.push_back({Ref<GameObject>(&obj), _time.timeAsDouble() + delay});
    return;
  }
  // The flag keeps an object from being queued twice, and the Find functions pass over it from now
  // on.
  if (obj._destroyPending) return;
  obj._destroyPending = true;
  _destroyQueue.emplace_back(&obj);
}

void App::Destroy(Component& component) {
  if (component._isTransform) {
    _log->Error("Destroy: the Transform of {} cannot be removed; destroy the object instead",
                component.gameObject().name());
    return;
  }
  _componentDestroyQueue.emplace_back(&component);
}

// The mark goes on the root because LoadPendingScene looks at roots alone when it clears the old
// scene.
void App::DontDestroyOnLoad(GameObject& obj) { obj.transform().root().gameObject()._persistent = true; }

// When several objects match, the result follows the store's order, which the swap-remove in
// DestroyNow can change.
GameObject* App::Find(std::string_view name) const {
  for (auto& o : _objects)
    if (o->_activeInHierarchy && !o->_destroyPending && o->_name == name) return o.get();
  return nullptr;
}

GameObject* App::FindWithTag(std::string_view tag) const {
  for (auto& o : _objects)
    if (o->_activeInHierarchy && !o->_destroyPending && o->_tag == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> App::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : _objects)
    if (o->_activeInHierarchy && !o->_destroyPending && o->_tag == tag) out.push_back(o.get());
  return out;
}

void App::ProcessDestroys() {
  if (!_delayedDestroys.empty()) {
    double now = _time.timeAsDouble();
    // Due objects join the ordinary queue, which the loop below empties in this same call.
    for (auto& d : _delayedDestroys)
      if (d.at <= now + 1e-7)
        if (GameObject* g = d.obj.Get()) Destroy(*g);
    std::erase_if(_delayedDestroys, [&](const DelayedDestroy& d) { return d.at <= now + 1e-7 || !d.obj; });
  }
  // OnDestroy may destroy more: run until nothing is queued.
  for (int round = 0; round < 64 && (!_destroyQueue.empty() || !_componentDestroyQueue.empty()); ++round) {
    // Both queues are moved out so that OnDestroy can queue more for the next round. A component
    // queued twice is handled once, since its Ref no longer resolves after the first time.
    auto comps = std::move(_componentDestroyQueue);
    _componentDestroyQueue.clear();
    for (auto& r : comps)
      if (Component* c = r.Get()) DestroyComponentNow(*c);
    auto objs = std::move(_destroyQueue);
    _destroyQueue.clear();
    for (auto& r : objs)
      if (GameObject* g = r.Get()) DestroyNow(*g);
  }
  // Closes the holes left by Unlink, keeping the order: [A, null, B] becomes [A, B], and B's
  // _phaseIndex changes from 2 to 1.
  if (_behavioursDirty) {
    for (int p = 0; p < 3; ++p) {
      auto& list = _phaseLists[p];
      size_t w = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[w] = list[i];
        list[w]->_phaseIndex[p] = static_cast<int32_t>(w);
        ++w;
      }
      list.resize(w);
    }
    _behavioursDirty = false;
  }
}

void App::Unlink(Component& c) {
  _routines.StopAll(c.InstanceId());
  for (int p = 0; p < 3; ++p) {
    int32_t i = c._phaseIndex[p];
    if (i >= 0 && static_cast<size_t>(i) < _phaseLists[p].size() && _phaseLists[p][static_cast<size_t>(i)] == &c) {
      // Cleared rather than erased, so the indices held by the other components stay right until
      // the list is compacted.
      _phaseLists[p][static_cast<size_t>(i)] = nullptr;
      _behavioursDirty = true;
    }
    c._phaseIndex[p] = -1;
  }
  _registry.Remove(c.InstanceId());
}

void App::DestroyComponentNow(Component& c) {
  if (c._destroyed) return;
  if (c._enabledCalled) {
    c._enabledCalled = false;
    c.OnDisable();
  }
  // Set before OnDestroy, so a repeated call from inside it returns at once. The component stays
  // registered until its handlers are done, and the erase below frees it.
  c._destroyed = true;
  // A component that never woke gets no OnDestroy.
  if (c._awoken) c.OnDestroy();
  Unlink(c);
  auto& list = c._gameObject->_components;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
}

void App::DestroyNow(GameObject& go) {
  if (go._registry == nullptr) return;
  go._destroyPending = true;
  if (go._activeInHierarchy) {
    go._activeInHierarchy = false;
    Deactivate(go);
  }
  for (auto& c : go._components) {
    if (c->_isTransform || c->_destroyed) continue;
    c->_destroyed = true;
    if (c->_awoken) c->OnDestroy();
  }
  // Copied, because each child erases itself from its parent's _children as it is destroyed.
  auto children = go._transform->children();
  for (Transform* child : children) DestroyNow(child->gameObject());
  if (Transform* p = go._transform->parent()) std::erase(p->_children, go._transform);
  go._transform->_parent = nullptr;
  for (auto& c : go._components) Unlink(*c);
  _registry.Remove(go.InstanceId());
  go._registry = nullptr;
  // Swap-remove from the store; the moved object keeps its index current.
  size_t idx = go._storeIndex;
  // Removing index 1 of five moves the object at index 4 into slot 1 and sets its _storeIndex to
  // 1. The local pointer keeps the dead object alive until the store is consistent again.
  std::unique_ptr<GameObject> dead = std::move(_objects[idx]);
  if (idx + 1 != _objects.size()) {
    _objects[idx] = std::move(_objects.back());
    _objects[idx]->_storeIndex = idx;
  }
  _objects.pop_back();
}

void App::LoadPendingScene() {
  if (!_scenes._pending) return;
  int index = *_scenes._pending;
  // Reset before any handler runs, so a scene requested during this load is kept for the next
  // frame.
  _scenes._pending.reset();
  if (_scenes._active) _scenes.sceneUnloading.Raise(*_scenes._active);
  std::vector<Ref<GameObject>> doomed;
  for (auto& o : _objects)
    if (!o->_transform->parent() && !o->_persistent) doomed.emplace_back(o.get());
  for (auto& r : doomed)
    if (GameObject* g = r.Get()) DestroyNow(*g);
  // Carries out what the OnDestroy handlers queued and compacts the phase lists before the new
  // scene adds its components.
  ProcessDestroys();
  _scenes._active.reset();
  auto& entry = _scenes._scenes[static_cast<size_t>(index)];
  _scenes._active = std::make_unique<Scene>(entry.name, index);
  {
    // The scope closes before sceneLoaded is raised, so handlers find the scene's active objects
    // awake; their Start follows later in the same Tick.
    BuildScope scope(*this);
    if (entry.builder) entry.builder(*this, *_scenes._active);
  }
  _log->Info("Scene \"{}\" loaded", entry.name);
  _scenes.sceneLoaded.Raise(*_scenes._active);
}

}  // namespace doz
