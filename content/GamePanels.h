#pragma once
// The match scene's screens: the in-match display on one canvas (the game
// panel with every panel the match opens, the mini-map, the world markers,
// the interaction text) and the start of the scene's screens.
namespace doz {

class App;

// Builds them with the scene.
void BuildGamePanels(App& app);
// A client that shows its matches: every "Maze" scene it loads gets the
// display and the link that feeds it from the match. Headless clients (the
// simulation's bots) leave it out.
void UseMatchDisplay(App& app);

}  // namespace doz
