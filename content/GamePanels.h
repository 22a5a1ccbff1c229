#pragma once
// The match scene's screens: the in-match display on one canvas (the game
// panel with every panel the match opens, the mini-map, the world markers,
// the interaction text) and the start of the scene's screens.
namespace doz {

class App;

// Builds them with the scene; the match scene's builder calls it.
void BuildGamePanels(App& app);

}  // namespace doz
