#pragma once
// The on-screen debug text, and the frame counter that writes to it.
#include <string>

#include "engine/Component.h"

namespace doz {

class Text;

class Log : public Component {
 public:
  Log() = default;
  static Log* Instance();
  void SetTarget(Text* text, GameObject* panelObject);

  // Appends a line break and the text, and shows it all.
  void Add(const std::string& text);
  const std::string& Contents() const { return log; }

  void Awake() override;
  void OnDestroy() override;

  Ref<doz::Text> txt;
  Ref<GameObject> panel;
  std::string log;
};

// Measures the frame rate over one-second windows and adds "FPS: {0}" lines
// to the Log when there is one.
class FpsCounter : public Component {
 public:
  FpsCounter() = default;
  int LastFps() const { return _lastFps; }
  void Update() override;

 private:
  double _elapsed = 0;
  int _frames = 0;
  int _lastFps = 0;
};

}  // namespace doz
