#pragma once
// Everything a client builds its world from: the world conventions, every
// template (network instantiation names them) and the two scenes, "Menu"
// (build index 0) and "Maze". Read from assets/; data that does not hold is
// logged with the file and the fault, and what it describes is not registered.
namespace doz {

class App;

void RegisterContent(App& app);

// A client that shows its screens (the desktop game; tests that click through
// them): every "Menu" scene gets its stage and panels, every "Maze" scene the
// in-match display. Headless clients (the simulation's bots) leave them out.
void UseScreens(App& app);

}  // namespace doz
