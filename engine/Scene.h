#pragma once
// A loaded scene: its name, build index and per-scene services. Its objects
// are the App's non-persistent objects.
#include <string>

#include "engine/Slots.h"

namespace doz {

class Scene {
 public:
  Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}
  const std::string& name() const { return _name; }
  int buildIndex() const { return _buildIndex; }
  // Services that live as long as the scene (the physics and navigation worlds).
  Slots& Services() { return _services; }

 private:
  std::string _name;
  int _buildIndex;
  Slots _services;
};

}  // namespace doz
