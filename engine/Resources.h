#pragma once
// Read-only resources by name from the assets folder. "ShopData" finds
// ShopData.json (or .txt, or the bare name); "maze/templates" looks in a
// sub-folder. Names that try to leave the folder are refused.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace doz {

class Logger;

class Resources {
 public:
  Resources(std::filesystem::path root, Logger& log) : _root(std::move(root)), _log(log) {}
  const std::filesystem::path& Root() const { return _root; }

  // The file a name resolves to, if it exists and the name is acceptable.
  std::optional<std::filesystem::path> Resolve(std::string_view name) const;
  std::optional<std::string> LoadText(std::string_view name) const;
  // Logs and gives nullopt for a missing or malformed resource.
  std::optional<nlohmann::json> LoadJson(std::string_view name) const;

  static bool IsSafeName(std::string_view name);
  // The assets folder: $DOZIVADUV_ASSETS when set, else the build's default.
  static std::filesystem::path DefaultRoot();

 private:
  std::filesystem::path _root;
  Logger& _log;
};

}  // namespace doz
