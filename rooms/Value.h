#pragma once
// The values a remote call, creation data or a player property carries:
// int32, float, bool, string, byte[], arrays of these, and custom types that a
// client registers by one-byte code with a writer and a reader.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "common/Result.h"

namespace rooms {

using Bytes = std::vector<uint8_t>;

struct CustomValue {
  uint8_t code = 0;
  Bytes data;
  bool operator==(const CustomValue&) const = default;
};

struct Value;
using ValueArray = std::vector<Value>;

// Null only serves to remove a property.
struct Value {
  std::variant<std::monostate, int32_t, float, bool, std::string, Bytes, CustomValue, ValueArray> v;

  Value() = default;
  Value(int32_t i) : v(i) {}
  Value(float f) : v(f) {}
  Value(bool b) : v(b) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(Bytes b) : v(std::move(b)) {}
  Value(CustomValue c) : v(std::move(c)) {}
  Value(ValueArray a) : v(std::move(a)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v); }
  template <class T>
  const T* As() const {
    return std::get_if<T>(&v);
  }
  bool operator==(const Value& o) const { return v == o.v; }
};

// Player properties: key -> value, kept ordered so every client sees the same table.
using PropertyTable = std::map<std::string, Value>;

// A short name of a value's kind for log lines ("int", "float", "custom 'V'", ...).
std::string KindName(const Value& value);

// Custom types of a client. Each code maps to a writer and a reader of one C++ type.
class CustomTypes {
 public:
  template <class T>
  using Writer = std::function<Bytes(const T&)>;
  template <class T>
  using Reader = std::function<std::optional<T>(std::span<const uint8_t>)>;

  // False when the code is already taken.
  template <class T>
  bool Register(uint8_t code, Writer<T> write, Reader<T> read) {
    if (_entries.count(code)) return false;
    Entry e{std::type_index(typeid(T)), {}, {}, {}};
    e.write = std::move(write);
    e.validate = [read](std::span<const uint8_t> b) { return read(b).has_value(); };
    e.read = std::move(read);
    _entries.emplace(code, std::move(e));
    _codes[std::type_index(typeid(T))] = code;
    return true;
  }
  bool IsRegistered(uint8_t code) const { return _entries.count(code) > 0; }
  template <class T>
  std::optional<uint8_t> CodeOf() const {
    auto it = _codes.find(std::type_index(typeid(T)));
    if (it == _codes.end()) return std::nullopt;
    return it->second;
  }
  // A custom value of a registered type; null when T is not registered.
  template <class T>
  Value Make(const T& object) const {
    auto code = CodeOf<T>();
    if (!code) return Value();
    const Entry& e = _entries.at(*code);
    return Value(CustomValue{*code, std::any_cast<const Writer<T>&>(e.write)(object)});
  }
  // The object a custom value holds; none for another code or a failed read.
  template <class T>
  std::optional<T> Read(const Value& value) const {
    const CustomValue* c = value.As<CustomValue>();
    auto code = CodeOf<T>();
    if (!c || !code || c->code != *code) return std::nullopt;
    return std::any_cast<const Reader<T>&>(_entries.at(*code).read)(c->data);
  }
  // Every custom value inside (arrays included) has a known code and reads;
  // a failure names the first one that does not.
  doz::Result<void> Validate(const Value& value) const;

 private:
  struct Entry {
    std::type_index type;
    std::any write;
    std::any read;
    std::function<bool(std::span<const uint8_t>)> validate;
  };
  std::map<uint8_t, Entry> _entries;
  std::map<std::type_index, uint8_t> _codes;
};

}  // namespace rooms
