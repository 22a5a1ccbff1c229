#pragma once
// "RenderCheck": a small lit room with every primitive, a see-through ghost,
// lamps, a walker the keyboard moves (with the camera behind it), and a panel
// of every widget kind. It shows at a glance whether the renderer, the
// widget drawing and the input reach the game, on any machine.
namespace doz {
class App;
class Scene;
}  // namespace doz

namespace doz::app {

constexpr const char* kRenderCheckScene = "RenderCheck";
void BuildRenderCheckScene(App& app, Scene& scene);

}  // namespace doz::app
