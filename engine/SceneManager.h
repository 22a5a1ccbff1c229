#pragma once
// Scenes by name and build index. A load asked for during a frame happens at
// the next frame boundary: everything not marked persistent is destroyed,
// then the scene's builder fills the new scene.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Scene.h"

namespace doz {

class App;

class SceneManager {
 public:
  using Builder = std::function<void(App&, Scene&)>;

  // The build index is the order of registration (the menu first, as 0).
  int Register(std::string name, Builder builder);
  bool Has(std::string_view name) const;
  int BuildIndexOf(std::string_view name) const;  // -1 when unknown
  int SceneCount() const { return static_cast<int>(_scenes.size()); }

  // False (with nothing queued) for an unknown scene.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);

  Scene* ActiveScene() const { return _active.get(); }
  // A load is queued and not yet done.
  bool IsLoading() const { return _pending.has_value(); }

  Event<Scene&> sceneUnloading;  // before the old scene's objects go
  Event<Scene&> sceneLoaded;     // after the new scene was built

 private:
  friend class App;
  struct Entry {
    std::string name;
    Builder builder;
  };
  std::vector<Entry> _scenes;
  std::optional<int> _pending;
  std::unique_ptr<Scene> _active;
};

}  // namespace doz
