/*
 * Reads the connection settings from a JSON resource over the defaults of NetworkSettings. Each
 * key is handled on its own, so one bad value is logged and keeps its default while the others
 * still apply.
 */
#include "session/NetworkSettings.h"

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Resources.h"

namespace doz {

NetworkSettings NetworkSettings::Load(App& app) {
  NetworkSettings s;
  constexpr const char* kResource = "config/Network";
  // The resource is optional: without it the defaults are returned and nothing is logged here.
  if (!app.Resources().Resolve(kResource)) return s;
  auto json = app.Resources().LoadJson(kResource);
  if (!json || !json->is_object()) return s;
  auto text = [&](const char* key, std::string& into) {
    if (auto it = json->find(key); it != json->end()) {
      if (it->is_string())
        into = it->get<std::string>();
      else
        app.Log().Error("config/Network: \"{}\" should be text", key);
    }
  };
  auto number = [&](const char* key, float& into) {
    if (auto it = json->find(key); it != json->end()) {
      // The type is tested first because get throws on a value that is not a number. Zero is
      // refused like a negative.
      if (it->is_number() && it->get<double>() > 0)
        into = it->get<float>();
      else
        app.Log().Error("config/Network: \"{}\" should be a positive number", key);
    }
  };
  text("appId", s.appId);
  text("fixedRegion", s.fixedRegion);
  text("server", s.server);
  number("connectionTimeout", s.connectionTimeout);
  number("sendRate", s.sendRate);
  number("stateRefreshSeconds", s.stateRefreshSeconds);
  return s;
}

}  // namespace doz
