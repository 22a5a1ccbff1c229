#include "services/Log.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/App.h"
#include "engine/ui/Widgets.h"

namespace doz {

Log* Log::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<Log>() : nullptr;
}

void Log::Awake() { app().SetInstance<Log>(this); }
void Log::OnDestroy() { app().ClearInstance<Log>(this); }

void Log::SetTarget(doz::Text* text, GameObject* panelObject) {
  txt = text;
  panel = panelObject;
}

void Log::Add(const std::string& text) {
  log += "\n" + text;
  if (doz::Text* t = txt.Get()) t->SetText(log);
}

void FpsCounter::Update() {
  _elapsed += app().Time().unscaledDeltaTime();
  ++_frames;
  // A small tolerance: fifty frames of 0.02 s add up to just under a second in floats.
  if (_elapsed + 1e-5 < 1.0) return;
  _lastFps = static_cast<int>(std::lround(_frames / _elapsed));
  _elapsed = 0;
  _frames = 0;
  if (Log* log = Log::Instance()) log->Add(fmt::format("FPS: {0}", _lastFps));
}

}  // namespace doz
