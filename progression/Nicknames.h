#pragma once
// The random nicknames a new player starts with (resource "Nicknames", one
// name a line).
#include <string>
#include <vector>

namespace doz {

class App;

// Trimmed, non-empty lines; empty (logged) when the resource is missing.
std::vector<std::string> LoadNicknames(App& app);
// The start panel's rule: a player without a name gets a random nickname.
// True when a name was given now.
bool EnsurePlayerName(App& app);

}  // namespace doz
