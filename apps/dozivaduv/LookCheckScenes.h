#pragma once
// Scenes that show the look of the match at a glance, for people and for the
// screenshot tests: the game's own materials, lamps, the human's look from
// the shop catalogue and the Dozivaduv's spring, posed by the renderer.
//   "LookRoom"    a lit room: two lamps (one flickers by rule), furniture
//                 throwing shadows, a human running a loop, the Dozivaduv
//                 with its head up on the stretched spring;
//   "LookDark"    the same room with its lamps dead: only the flashlight;
//   "LookHallway" a long hallway fading into the fog;
//   "LookWalk"    a human running on a plain floor, the camera beside him.
namespace doz {
class App;
}  // namespace doz

namespace doz::app {

// Registers the four scenes.
void RegisterLookCheckScenes(App& app);

}  // namespace doz::app
