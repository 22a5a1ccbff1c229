#pragma once
// Little-endian byte writing and bounds-checked reading, and the encoding of
// Values. A reader never reads past its input: a failed read sets an error
// naming what was wrong and every later read fails too.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "rooms/Limits.h"
#include "rooms/Value.h"

namespace rooms {

class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : _out(out) {}
  void U8(uint8_t v) { _out.push_back(v); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void I16(int16_t v) { Raw(&v, 2); }
  void F32(float v) { Raw(&v, 4); }
  void Bool(bool v) { _out.push_back(v ? 1 : 0); }
  void Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    _out.insert(_out.end(), s.begin(), s.end());
  }
  void Blob(std::span<const uint8_t> b) {
    U32(static_cast<uint32_t>(b.size()));
    _out.insert(_out.end(), b.begin(), b.end());
  }

 private:
  // The wire is little-endian, as is every machine we build for.
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    _out.insert(_out.end(), b, b + n);
  }
  Bytes& _out;
};

class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> in, const Limits& limits) : _in(in), _limits(limits) {}
  bool Ok() const { return _error.empty(); }
  const std::string& Error() const { return _error; }
  void Fail(std::string why) {
    if (_error.empty()) _error = std::move(why);
  }
  size_t Remaining() const { return _in.size() - _pos; }
  bool AtEnd() const { return _pos == _in.size(); }
  const Limits& limits() const { return _limits; }

  uint8_t U8() {
    uint8_t v = 0;
    Raw(&v, 1);
    return v;
  }
  uint16_t U16() {
    uint16_t v = 0;
    Raw(&v, 2);
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Raw(&v, 4);
    return v;
  }
  int32_t I32() {
    int32_t v = 0;
    Raw(&v, 4);
    return v;
  }
  int16_t I16() {
    int16_t v = 0;
    Raw(&v, 2);
    return v;
  }
  float F32() {
    float v = 0;
    Raw(&v, 4);
    return v;
  }
  bool Bool() { return U8() != 0; }
  std::string Str();
  Bytes Blob();
  // A count that must not exceed `max` (named in the error) nor the bytes left.
  uint32_t Count(size_t max, const char* what, size_t minItemBytes);

 private:
  void Raw(void* p, size_t n) {
    if (!Ok()) return;
    if (Remaining() < n) {
      Fail("message truncated");
      return;
    }
    std::memcpy(p, _in.data() + _pos, n);
    _pos += n;
  }
  std::span<const uint8_t> _in;
  size_t _pos = 0;
  const Limits& _limits;
  std::string _error;
};

void WriteValue(ByteWriter& w, const Value& value);
// Arrays hold no arrays; a nested one is refused.
Value ReadValue(ByteReader& r, bool insideArray = false);

void WriteValues(ByteWriter& w, const std::vector<Value>& values);
std::vector<Value> ReadValues(ByteReader& r, size_t maxCount);

}  // namespace rooms
