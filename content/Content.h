#pragma once
// Everything a client builds its world from: the world conventions, every
// template (network instantiation names them) and the two scenes, "Menu"
// (build index 0) and "Maze". Read from assets/; data that does not hold is
// logged with the file and the fault, and what it describes is not registered.
#include "common/Result.h"

namespace doz {

class App;
class Resources;

void RegisterContent(App& app);

// Reads every configuration file a match is built from (player, weapons, the
// Dozivaduv, the enemies, the zombies, the match rules, the lift, the maze and
// its room templates) and gives the first refusal, naming the file, the key
// and the accepted range. A program refuses to play on such a configuration:
// a match without its characters is no match.
Result<void> CheckConfiguration(const Resources& resources);

// A client that shows its screens (the desktop game; tests that click through
// them): every "Menu" scene gets its stage and panels, every "Maze" scene the
// in-match display. Headless clients (the simulation's bots) leave them out.
void UseScreens(App& app);

}  // namespace doz
