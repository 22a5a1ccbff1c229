#pragma once
// What an item shows and what its carrier holds. Two item data are the same
// item when their names are equal.
#include <string>

namespace doz {

// `name` and `action` are localization keys ("interactDoor", "interactOpen");
// `name` is also what a lift socket matches a part by.
struct InteractableObjectData {
  std::string name;
  std::string action;
  // "<name> [E] <action>" in the player's language, with the key the player
  // presses for use (Input::KeyLabel) in the brackets.
  std::string HintText() const;
};

struct PickableObjectData : InteractableObjectData {
  // The template of the copy in the carrier's hands.
  std::string carryingObjectTemplate;
  std::string icon;
  bool SameItem(const InteractableObjectData& other) const { return name == other.name; }
};

}  // namespace doz
