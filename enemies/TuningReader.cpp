/*
 * Reads checked values out of one parsed JSON tuning file. Enter picks the section for the reads
 * that follow; before it, or in an absent section, every key counts as missing. A missing key is a
 * success, a bad one a fault, and both leave the caller's value alone, because out is written only
 * after all checks have passed. The reader points into the caller's JSON, which must outlive it.
 */
#include "enemies/TuningReader.h"

#include <fmt/format.h>

#include <cmath>

namespace doz {

Result<void> TuningReader::Enter(const char* section) {
  _sectionName = section;
  if (!_root.is_object()) return Failure(_file + ": expected an object");
  if (!_root.contains(section)) {
    _section = &_empty;
    return Success();
  }
  if (!_root[section].is_object()) return Failure(_file + ": \"" + section + "\" must be an object");
  _section = &_root[section];
  return Success();
}

const nlohmann::json* TuningReader::Find(const char* key) const {
  // The contains test must come first: operator[] on a const JSON object requires that the key
  // exists.
  if (!_section || !_section->contains(key)) return nullptr;
  return &(*_section)[key];
}

Result<void> TuningReader::Fault(const char* key, const std::string& what) const {
  return Failure(_file + ": " + _sectionName + "." + key + " " + what);
}

Result<void> TuningReader::Number(const char* key, float& out, TuningRange range) {
  const nlohmann::json* j = Find(key);
  if (!j) return Success();
  // Anything but a number, even the text "5", becomes NaN and fails the finite test below, so it
  // gets the same fault as a value out of range.
  double v = j->is_number() ? j->get<double>() : NAN;
  bool ok = std::isfinite(v) && std::fabs(v) <= kConfigNumberLimit;
  std::string want;
  switch (range) {
    case TuningRange::Positive:
      ok = ok && v > 0;
      want = fmt::format("(0, {}]", kConfigNumberLimit);
      break;
    case TuningRange::NonNegative:
      ok = ok && v >= 0;
      want = fmt::format("[0, {}]", kConfigNumberLimit);
      break;
    case TuningRange::UnitInterval:
      ok = ok && v >= 0 && v <= 1;
      want = "[0, 1]";
      break;
    case TuningRange::Any: want = fmt::format("[-{0}, {0}]", kConfigNumberLimit); break;
  }
  if (!ok) return Fault(key, fmt::format("is {}: it must be a number in {}", j->dump(), want));
  out = static_cast<float>(v);
  return Success();
}

Result<void> TuningReader::Flag(const char* key, bool& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return Success();
  if (!j->is_boolean()) return Fault(key, "must be true or false");
  out = j->get<bool>();
  return Success();
}

Result<void> TuningReader::Vector(const char* key, Vec3& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return Success();
  bool ok = j->is_array() && j->size() == 3;
  Vec3 v(0);
  // A list of the wrong length never enters the loop, and the first bad element ends it.
  for (size_t i = 0; ok && i < 3; ++i) {
    ok = (*j)[i].is_number() && std::isfinite((*j)[i].get<float>());
    if (ok) v[static_cast<int>(i)] = (*j)[i].get<float>();
  }
  if (!ok) return Fault(key, "must be 3 numbers");
  out = v;
  return Success();
}

Result<void> TuningReader::Curve(const char* key, std::vector<std::pair<float, float>>& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return Success();
  if (!j->is_array() || j->size() < 2) return Fault(key, "must list at least two [t, value] keys");
  std::vector<std::pair<float, float>> keys;
  for (const auto& k : *j) {
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
      return Fault(key, "must list [t, value] pairs of numbers");
    float t = k[0].get<float>(), v = k[1].get<float>();
    if (!std::isfinite(t) || !std::isfinite(v)) return Fault(key, "must list finite numbers");
    // Equal times are refused too: 0, 0.5, 0.5, 1 fails at the third key.
    if (!keys.empty() && t <= keys.back().first) return Fault(key, "must have rising times");
    keys.emplace_back(t, v);
  }
  // With the strict rise above, fixed ends keep every time within 0..1. The size check has made
  // sure that there is a first and a last key.
  if (keys.front().first != 0 || keys.back().first != 1) return Fault(key, "must run from t = 0 to t = 1");
  out = std::move(keys);
  return Success();
}

Result<void> TuningReader::Text(const char* key, std::string& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return Success();
  // An empty text is a fault, not a missing value; only leaving out the key keeps the default.
  if (!j->is_string() || j->get<std::string>().empty()) return Fault(key, "must be a non-empty text");
  out = j->get<std::string>();
  return Success();
}

Result<void> TuningReader::Texts(const char* key, std::vector<std::string>& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return Success();
  // An empty list passes and replaces the default with nothing, while a single empty text refuses
  // the whole list.
  if (!j->is_array()) return Fault(key, "must be a list of texts");
  std::vector<std::string> v;
  for (const auto& s : *j) {
    if (!s.is_string() || s.get<std::string>().empty()) return Fault(key, "must be a list of non-empty texts");
    v.push_back(s.get<std::string>());
  }
  out = std::move(v);
  return Success();
}

}  // namespace doz
