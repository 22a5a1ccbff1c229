#pragma once
// The maze's templates: one per room template of the maze configuration
// (named after it) and the hallway piece "Hallway". Every visible piece
// carries a MeshRenderer; rooms carry their lamps' Lights.
#include "common/Result.h"
#include "content/RoomTemplateData.h"

namespace doz {

class App;
class GameObject;

inline constexpr const char* HallwayTemplateName = "Hallway";

// Reads the data and registers the templates; a fault names the file or template (nothing is registered then).
Result<void> RegisterMazeTemplates(App& app);

// The builders on their own (tests use them with data of their own).
GameObject& BuildRoom(App& app, const RoomTemplateData& data, const MazeWorldSettings& world);
GameObject& BuildHallway(App& app, const MazeWorldSettings& world);

}  // namespace doz
