#pragma once
// A notice the menu owes the player once it shows again (the match that was
// lost while reconnecting): a localization key, shown once by the menu's
// notice panel. Per client.
#include <string>
#include <utility>

#include "engine/App.h"

namespace doz {

class MenuNotice {
 public:
  static MenuNotice& Of(App& app) { return app.Services().GetOrEmplace<MenuNotice>(); }
  void Set(std::string key) { _key = std::move(key); }
  // The key due, once (empty when none).
  std::string Take() { return std::exchange(_key, std::string()); }
  const std::string& Pending() const { return _key; }

 private:
  std::string _key;
};

}  // namespace doz
