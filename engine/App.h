#pragma once
// The client context. One App owns everything a running client has: its
// objects and scenes, time, random sources, logger, store, resources, data
// directory, device settings and any service a subsystem adds. Nothing is
// process-global; class-wide Instance accessors resolve through App::Current(),
// which Tick() sets while this client runs its frame.
//
// Frame order of Tick():
//   0. a queued scene load happens (frame boundary)
//   1. hooks.input                      (input is sampled)
//   2. hooks.dispatch                   (the room service delivers what arrived)
//   3. fixed steps: Start of new components, FixedUpdate, hooks.physicsStep
//   4. Start of new components, Update, routines whose wait ended
//   5. LateUpdate, end-of-frame routines
//   6. deferred destroys, hooks.flush (outgoing messages), hooks.draw
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Device.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/Slots.h"
#include "engine/TemplateRegistry.h"
#include "engine/Time.h"

namespace doz {

class KeyValueStore;
class Resources;
class TempDirectory;

struct AppConfig {
  std::string name = "client";
  // Empty: a new folder under the system's temporary directory, removed with the App.
  std::filesystem::path dataDir;
  // Empty: Resources::DefaultRoot().
  std::filesystem::path assetsDir;
  // The process-wide source's seed; none: seeded from the clock.
  std::optional<uint64_t> seed;
  bool logToStderr = false;
  LogLevel logLevel = LogLevel::Info;
};

struct FrameHooks {
  Event<> input;
  Event<> dispatch;
  Event<> physicsStep;  // once per fixed step, after FixedUpdate
  Event<> flush;
  Event<> draw;
};

class App {
 public:
  explicit App(AppConfig config = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The App whose frame is running (or that a CurrentScope selected). Aborts
  // when there is none: a class-wide accessor used outside any client is a bug.
  static App& Current();
  static App* CurrentOrNull();
  class CurrentScope {
   public:
    explicit CurrentScope(App& app);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    App* _previous;
  };

  // Accessors share their type's name; the types are spelled doz::X inside App.
  const std::string& Name() const { return _config.name; }
  Logger& Log() { return *_log; }
  doz::Time& Time() { return _time; }
  const doz::Time& Time() const { return _time; }
  doz::Random& Random() { return _random; }
  doz::Random& ClockRandom() { return _clockRandom; }
  doz::Device& Device() { return _device; }
  const std::filesystem::path& DataDir() const { return _dataDir; }
  KeyValueStore& Store();
  doz::Resources& Resources() { return *_resources; }
  SceneManager& Scenes() { return _scenes; }
  TemplateRegistry& Templates() { return _templates; }
  RoutineScheduler& Routines() { return _routines; }
  FrameHooks& Hooks() { return _hooks; }
  const ObjectRegistry& Registry() const { return _registry; }
  // Client-wide services of other subsystems.
  Slots& Services() { return _services; }

  // --- frame loop ---
  // Runs one frame of dt seconds; without an argument, a frame of the fixed
  // frame time when one is set, else of the wall-clock time since the last frame.
  void Tick();
  void Tick(float dt);
  // Fixed-step mode for tests and simulations: every Tick() lasts dt.
  void SetFixedFrameTime(std::optional<float> dt) { _fixedFrame = dt; }

  // --- objects ---
  GameObject& CreateGameObject(std::string name = "GameObject");
  // Builds the named template at a position and rotation; null (logged) when unknown.
  GameObject* Instantiate(const std::string& templateName, glm::vec3 position = glm::vec3(0),
                          Quat rotation = Quat(1, 0, 0, 0), Transform* parent = nullptr);
  // Copies an object with its children; components that cannot be copied are
  // left out with a log line.
  GameObject& Instantiate(const GameObject& original);
  GameObject& Instantiate(const GameObject& original, glm::vec3 position, Quat rotation);
  // Deferred to the end of the frame (or `delay` seconds later).
  void Destroy(GameObject& obj, float delay = 0.0f);
  void Destroy(Component& component);
  // Marks a root object (or the root of the given object) to survive scene loads.
  void DontDestroyOnLoad(GameObject& obj);

  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& o : _objects)
      if (!o->_destroyPending && (includeInactive || o->_activeInHierarchy))
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : _objects)
      if (!o->_destroyPending && (includeInactive || o->_activeInHierarchy))
        for (auto* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }
  size_t ObjectCount() const { return _objects.size(); }

  // Groups object creation so that Awake and OnEnable run once the whole
  // hierarchy exists (as a template build needs).
  class BuildScope {
   public:
    explicit BuildScope(App& app);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    App& _app;
  };

  // --- class-wide instances ---
  template <class T>
  void SetInstance(T* component) {
    _instances[std::type_index(typeid(T))] = Ref<Component>(static_cast<Component*>(component));
  }
  template <class T>
  T* GetInstance() const {
    auto it = _instances.find(std::type_index(typeid(T)));
    if (it == _instances.end()) return nullptr;
    return static_cast<T*>(it->second.Get());
  }
  // Clears the instance only when it is still `component`.
  template <class T>
  void ClearInstance(T* component) {
    auto it = _instances.find(std::type_index(typeid(T)));
    if (it != _instances.end() && it->second.Get() == static_cast<Component*>(component)) _instances.erase(it);
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  void Adopt(GameObject& go, Transform* parent);
  void AttachComponent(GameObject& go, Component& c);
  void Wake(Component& c);
  void RunStarts();
  void SetComponentEnabled(Component& c, bool value);
  void RefreshActive(GameObject& go);
  void Deactivate(GameObject& go);
  void ProcessDestroys();
  void DestroyNow(GameObject& go);
  void DestroyComponentNow(Component& c);
  void Unlink(Component& c);
  void LoadPendingScene();
  GameObject& CloneHierarchy(const GameObject& original, Transform* parent);
  template <class F>
  void ForEachInPhase(int phase, F&& f);

  AppConfig _config;
  std::unique_ptr<Logger> _log;
  doz::Time _time;
  doz::Random _random;
  doz::Random _clockRandom;
  doz::Device _device;
  std::filesystem::path _dataDir;
  std::unique_ptr<TempDirectory> _tempDataDir;  // when no data directory was configured
  std::unique_ptr<KeyValueStore> _store;
  std::unique_ptr<doz::Resources> _resources;
  ObjectRegistry _registry;
  RoutineScheduler _routines;
  SceneManager _scenes;
  TemplateRegistry _templates;
  FrameHooks _hooks;
  Slots _services;
  std::map<std::type_index, Ref<Component>> _instances;

  std::vector<std::unique_ptr<GameObject>> _objects;
  // Per phase (FixedUpdate, Update, LateUpdate): the components that override
  // it; null where a component was removed until the end of the frame.
  std::vector<Component*> _phaseLists[3];
  bool _behavioursDirty = false;
  std::vector<Ref<Component>> _startQueue;
  std::vector<Ref<Component>> _pendingWake;
  int _buildDepth = 0;
  std::vector<Ref<GameObject>> _destroyQueue;
  std::vector<Ref<Component>> _componentDestroyQueue;
  struct DelayedDestroy {
    Ref<GameObject> obj;
    double at;
  };
  std::vector<DelayedDestroy> _delayedDestroys;
  std::optional<float> _fixedFrame;
  std::optional<double> _lastWallClock;
};

}  // namespace doz
