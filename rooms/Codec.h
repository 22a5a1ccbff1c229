#pragma once
// Little-endian byte writing and bounds-checked reading, and the encoding of
// Values. A reader never reads past its input: a failed read sets an error
// naming what was wrong and every later read fails too.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "rooms/Limits.h"
#include "rooms/Value.h"

namespace rooms {

// Appends to `out`. The vector grows in steps and holds a scratch tail while
// the writer lives; Finish() (or the destructor) trims it to what was written.
class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : _out(out), _pos(out.size()) {}
  ~ByteWriter() { Finish(); }
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;
  void Finish() { _out.resize(_pos); }

  void U8(uint8_t v) { Fixed<1>(&v); }
  void U16(uint16_t v) { Fixed<2>(&v); }
  void U32(uint32_t v) { Fixed<4>(&v); }
  void I32(int32_t v) { Fixed<4>(&v); }
  void I16(int16_t v) { Fixed<2>(&v); }
  void F32(float v) { Fixed<4>(&v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  void Blob(std::span<const uint8_t> b) {
    U32(static_cast<uint32_t>(b.size()));
    Raw(b.data(), b.size());
  }

 private:
  void Ensure(size_t n) {
    if (_pos + n > _out.size()) _out.resize(std::max(_pos + n, _out.size() * 2 + 64));
  }
  // The wire is little-endian, as is every machine we build for.
  template <size_t N>
  void Fixed(const void* p) {
    Ensure(N);
    std::memcpy(_out.data() + _pos, p, N);
    _pos += N;
  }
  void Raw(const void* p, size_t n) {
    if (n == 0) return;
    Ensure(n);
    std::memcpy(_out.data() + _pos, p, n);
    _pos += n;
  }
  Bytes& _out;
  size_t _pos;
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

  uint8_t U8() { return Fixed<uint8_t>(); }
  uint16_t U16() { return Fixed<uint16_t>(); }
  uint32_t U32() { return Fixed<uint32_t>(); }
  int32_t I32() { return Fixed<int32_t>(); }
  int16_t I16() { return Fixed<int16_t>(); }
  float F32() { return Fixed<float>(); }
  bool Bool() { return U8() != 0; }
  std::string Str();
  Bytes Blob();
  void StrInto(std::string& out);
  void BlobInto(Bytes& out);
  // A count that must not exceed `max` (named in the error) nor the bytes left.
  uint32_t Count(size_t max, const char* what, size_t minItemBytes);

 private:
  template <class T>
  T Fixed() {
    T v{};
    if (_pos + sizeof(T) > _in.size()) {
      Fail("message truncated");
      return v;
    }
    std::memcpy(&v, _in.data() + _pos, sizeof(T));
    _pos += sizeof(T);
    return v;
  }
  std::span<const uint8_t> _in;
  size_t _pos = 0;
  const Limits& _limits;
  std::string _error;
};

void WriteValue(ByteWriter& w, const Value& value);
// Arrays hold no arrays; a nested one is refused.
Value ReadValue(ByteReader& r, bool insideArray = false);
// The same, into an existing value whose storage is reused where the kinds match.
void ReadValueInto(ByteReader& r, Value& into, bool insideArray = false);

void WriteValues(ByteWriter& w, const std::vector<Value>& values);
std::vector<Value> ReadValues(ByteReader& r, size_t maxCount);
// Into an existing list, reusing its storage (the hot path of every call).
void ReadValues(ByteReader& r, size_t maxCount, std::vector<Value>& out);

}  // namespace rooms
