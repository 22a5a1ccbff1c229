/*
 * Names the kind of a value by visiting its variant, and checks received values against the
 * registered custom types by walking nested arrays down to each custom value.
 */
#include "rooms/Value.h"

#include <fmt/format.h>

namespace rooms {

std::string KindName(const Value& value) {
  struct V {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(int32_t) const { return "int"; }
    std::string operator()(float) const { return "float"; }
    std::string operator()(bool) const { return "bool"; }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(const Bytes&) const { return "byte[]"; }
    // Printable ASCII codes show as a character, others as a number: 86 gives "custom 'V'", 7
    // gives "custom 7".
    std::string operator()(const CustomValue& c) const {
      return c.code >= 32 && c.code < 127 ? fmt::format("custom '{}'", static_cast<char>(c.code))
                                          : fmt::format("custom {}", c.code);
    }
    std::string operator()(const ValueArray&) const { return "array"; }
  };
  return std::visit(V{}, value.v);
}

doz::Result<void> CustomTypes::Validate(const Value& value) const {
  // Arrays are searched depth first and the first failure ends the walk; an empty array passes.
  if (const auto* arr = value.As<ValueArray>()) {
    for (const Value& item : *arr)
      if (auto r = Validate(item); !r) return r;
    return doz::Success();
  }
  const auto* c = value.As<CustomValue>();
  // Null and the built-in kinds need no registration, so they pass even when no custom type is
  // known.
  if (!c) return doz::Success();
  auto it = _entries.find(c->code);
  if (it == _entries.end()) return doz::Failure(fmt::format("unknown custom type code {}", c->code));
  if (!it->second.validate(c->data))
    return doz::Failure(fmt::format("{} of {} bytes does not read", KindName(value), c->data.size()));
  return doz::Success();
}

}  // namespace rooms
