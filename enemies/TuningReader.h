#pragma once
// Reading one tuning file: sections of named numbers, flags, vectors and
// curves, each checked, each fault named with the file, the section and the
// key. A missing value keeps the caller's default.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"

namespace doz {

enum class TuningRange { Positive, NonNegative, UnitInterval, Any };

class TuningReader {
 public:
  TuningReader(const nlohmann::json& root, std::string file) : _root(root), _file(std::move(file)) {}

  // The named section; an absent one reads as empty.
  Result<void> Enter(const char* section);
  Result<void> Number(const char* key, float& out, TuningRange range = TuningRange::Positive);
  Result<void> Flag(const char* key, bool& out);
  Result<void> Vector(const char* key, Vec3& out);
  // A curve over 0..1 as [[t, value], ...] with t rising from 0 to 1.
  Result<void> Curve(const char* key, std::vector<std::pair<float, float>>& out);
  Result<void> Text(const char* key, std::string& out);
  Result<void> Texts(const char* key, std::vector<std::string>& out);
  // A failure naming the current section and key.
  Result<void> Fault(const char* key, const std::string& what) const;
  const std::string& File() const { return _file; }

 private:
  const nlohmann::json* Find(const char* key) const;

  const nlohmann::json& _root;
  std::string _file;
  std::string _sectionName;
  nlohmann::json _empty = nlohmann::json::object();
  const nlohmann::json* _section = nullptr;
};

}  // namespace doz
