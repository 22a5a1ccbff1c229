#pragma once
// The menu scene: its stage (camera, model stands, lootbox models), its
// managers and the widget trees of every menu screen on one canvas.
namespace doz {

class App;
class Scene;

// The replicated objects the menu creates through the room service.
void RegisterMenuTemplates(App& app);
// The program-wide singletons the first scene creates; a later copy removes
// itself, so building the menu again keeps the first ones. Also gives the
// client's localization its profile's stored language.
void BuildMenuServices(App& app);
// The stage, the menu's managers and every panel, registered with the
// scene's UIManager. The menu opens its first screen when the scene starts.
void BuildMenuPanels(App& app);
// All of the above: the builder of the "Menu" scene.
void BuildMenuScene(App& app, Scene& scene);

}  // namespace doz
