#pragma once
// Typed arguments of remote calls and creation data. Built-in kinds map to
// the room service's own values; any other type travels as a custom type and
// must be registered with the client under its one-byte code.
#include <optional>
#include <string>
#include <vector>

#include "rooms/Value.h"

namespace doz::net {

template <class T>
struct ArgTraits {
  static rooms::Value ToValue(const T& v, const rooms::CustomTypes& types) { return types.Make<T>(v); }
  static std::optional<T> FromValue(const rooms::Value& v, const rooms::CustomTypes& types) { return types.Read<T>(v); }
  static const char* Name() { return "custom type"; }
};

template <class T>
struct BuiltinArg {
  static rooms::Value ToValue(const T& v, const rooms::CustomTypes&) { return rooms::Value(v); }
  static std::optional<T> FromValue(const rooms::Value& v, const rooms::CustomTypes&) {
    if (const T* p = v.As<T>()) return *p;
    return std::nullopt;
  }
};
template <>
struct ArgTraits<int32_t> : BuiltinArg<int32_t> {
  static const char* Name() { return "int"; }
};
template <>
struct ArgTraits<float> : BuiltinArg<float> {
  static const char* Name() { return "float"; }
};
template <>
struct ArgTraits<bool> : BuiltinArg<bool> {
  static const char* Name() { return "bool"; }
};
template <>
struct ArgTraits<std::string> : BuiltinArg<std::string> {
  static const char* Name() { return "string"; }
};
// byte[] is its own kind, not an array of numbers (the specialisation below wins over std::vector<T>).
template <>
struct ArgTraits<rooms::Bytes> : BuiltinArg<rooms::Bytes> {
  static const char* Name() { return "byte[]"; }
};

// Arrays of any argument type (not of arrays).
template <class T>
struct ArgTraits<std::vector<T>> {
  static rooms::Value ToValue(const std::vector<T>& v, const rooms::CustomTypes& types) {
    rooms::ValueArray out;
    out.reserve(v.size());
    for (const T& item : v) out.push_back(ArgTraits<T>::ToValue(item, types));
    return rooms::Value(std::move(out));
  }
  static std::optional<std::vector<T>> FromValue(const rooms::Value& v, const rooms::CustomTypes& types) {
    const auto* arr = v.As<rooms::ValueArray>();
    if (!arr) return std::nullopt;
    std::vector<T> out;
    out.reserve(arr->size());
    for (const rooms::Value& item : *arr) {
      auto x = ArgTraits<T>::FromValue(item, types);
      if (!x) return std::nullopt;
      out.push_back(std::move(*x));
    }
    return out;
  }
  static std::string Name() { return std::string("array of ") + ArgTraits<T>::Name(); }
};

template <class T>
using ArgOf = ArgTraits<std::decay_t<T>>;

// A literal "text" argument is a string; a `const char*` has no traits of its own.
inline std::string NormalizeArg(const char* s) { return s; }
template <class T>
decltype(auto) NormalizeArg(T&& v) {
  return std::forward<T>(v);
}

template <class... A>
std::vector<rooms::Value> ToValues(const rooms::CustomTypes& types, A&&... args) {
  std::vector<rooms::Value> out;
  out.reserve(sizeof...(A));
  (out.push_back(
       ArgOf<decltype(NormalizeArg(std::forward<A>(args)))>::ToValue(NormalizeArg(std::forward<A>(args)), types)),
   ...);
  return out;
}

}  // namespace doz::net
