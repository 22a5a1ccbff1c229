/*
 * Turns a `Value` into a tag byte followed by its payload, and back again. `WriteValue` and
 * `ReadValueInto` mirror each other, so a change to one needs the same change in the other.
 * Lengths and counts from the input are checked against the limits and the bytes left before
 * anything is sized by them. Errors are recorded in the reader, so a caller must check `Ok()`
 * before using what it read.
 */
#include "rooms/Codec.h"

#include <fmt/format.h>

namespace rooms {

namespace {
// These numbers go on the wire: renumbering one breaks peers built with the old values.
enum Tag : uint8_t {
  kNull = 0,
  kInt = 1,
  kFloat = 2,
  kBool = 3,
  kString = 4,
  kBytes = 5,
  kCustom = 6,
  kArray = 7,
};
}

// `out` is emptied first, so a failed read leaves it empty rather than holding the previous
// message's text.
void ByteReader::StrInto(std::string& out) {
  out.clear();
  uint32_t n = U32();
  if (!Ok()) return;
  if (n > _limits.maxStringBytes)
    return Fail(fmt::format("string of {} bytes over the bound of {}", n, _limits.maxStringBytes));
  // Compared with what remains, not as `_pos + n` against the size, so a huge `n` cannot wrap
  // round.
  if (n > Remaining()) return Fail("message truncated");
  out.assign(reinterpret_cast<const char*>(_in.data() + _pos), n);
  _pos += n;
}

void ByteReader::BlobInto(Bytes& out) {
  out.clear();
  uint32_t n = U32();
  if (!Ok()) return;
  if (n > _limits.maxBytesLength)
    return Fail(fmt::format("byte array of {} bytes over the bound of {}", n, _limits.maxBytesLength));
  if (n > Remaining()) return Fail("message truncated");
  out.assign(_in.begin() + static_cast<std::ptrdiff_t>(_pos), _in.begin() + static_cast<std::ptrdiff_t>(_pos + n));
  _pos += n;
}

std::string ByteReader::Str() {
  std::string s;
  StrInto(s);
  return s;
}

Bytes ByteReader::Blob() {
  Bytes b;
  BlobInto(b);
  return b;
}

// Returns 0 on failure, so callers can size a container with the result before they check `Ok()`.
uint32_t ByteReader::Count(size_t max, const char* what, size_t minItemBytes) {
  uint32_t n = U32();
  if (!Ok()) return 0;
  if (n > max) {
    Fail(fmt::format("{} count {} over the bound of {}", what, n, max));
    return 0;
  }
  // Dividing avoids overflow in `n * minItemBytes`: with 10 bytes left and items of at least 4, 10
  // / 4 = 2, so a count of 3 is refused.
  if (minItemBytes > 0 && n > Remaining() / minItemBytes) {
    Fail("message truncated");
    return 0;
  }
  return n;
}

void WriteValue(ByteWriter& w, const Value& value) {
  struct V {
    ByteWriter& w;
    void operator()(std::monostate) const { w.U8(kNull); }
    void operator()(int32_t i) const {
      w.U8(kInt);
      w.I32(i);
    }
    void operator()(float f) const {
      w.U8(kFloat);
      w.F32(f);
    }
    void operator()(bool b) const {
      w.U8(kBool);
      w.Bool(b);
    }
    void operator()(const std::string& s) const {
      w.U8(kString);
      w.Str(s);
    }
    void operator()(const Bytes& b) const {
      w.U8(kBytes);
      w.Blob(b);
    }
    void operator()(const CustomValue& c) const {
      w.U8(kCustom);
      w.U8(c.code);
      w.Blob(c.data);
    }
    void operator()(const ValueArray& a) const {
      w.U8(kArray);
      w.U32(static_cast<uint32_t>(a.size()));
      // Items carry their own tags, so an array may mix types.
      for (const Value& item : a) WriteValue(w, item);
    }
  };
  std::visit(V{w}, value.v);
}

namespace {
// Keeps an alternative that is already held, so its buffer can be reused when messages are decoded
// into the same `Value`.
template <class T>
T& Hold(Value& v) {
  if (!std::holds_alternative<T>(v.v)) v.v.template emplace<T>();
  return std::get<T>(v.v);
}
}  // namespace

void ReadValueInto(ByteReader& r, Value& into, bool insideArray) {
  uint8_t tag = r.U8();
  if (!r.Ok()) return;
  switch (tag) {
    case kNull: into.v = std::monostate{}; return;
    case kInt: into.v = r.I32(); return;
    case kFloat: into.v = r.F32(); return;
    case kBool: into.v = r.Bool(); return;
    case kString: r.StrInto(Hold<std::string>(into)); return;
    case kBytes: r.BlobInto(Hold<Bytes>(into)); return;
    case kCustom: {
      CustomValue& c = Hold<CustomValue>(into);
      c.code = r.U8();
      r.BlobInto(c.data);
      return;
    }
    case kArray: {
      // Nesting stops at one level, which bounds the recursion whatever the input says.
      if (insideArray) return r.Fail("array inside an array");
      // The minimum is 1 because even a null item takes its tag byte.
      uint32_t n = r.Count(r.limits().maxArrayItems, "array item", 1);
      ValueArray& items = Hold<ValueArray>(into);
      items.resize(n);
      for (uint32_t i = 0; i < n && r.Ok(); ++i) ReadValueInto(r, items[i], true);
      return;
    }
    default: r.Fail(fmt::format("unknown value tag {}", tag));
  }
}

Value ReadValue(ByteReader& r, bool insideArray) {
  Value v;
  ReadValueInto(r, v, insideArray);
  return v;
}

void WriteValues(ByteWriter& w, const std::vector<Value>& values) {
  w.U32(static_cast<uint32_t>(values.size()));
  for (const Value& v : values) WriteValue(w, v);
}

// Elements already in `out` are decoded over, not rebuilt. After a failure, later ones may still
// hold old values.
void ReadValues(ByteReader& r, size_t maxCount, std::vector<Value>& out) {
  uint32_t n = r.Count(maxCount, "argument", 1);
  out.resize(n);
  for (uint32_t i = 0; i < n && r.Ok(); ++i) ReadValueInto(r, out[i]);
}

std::vector<Value> ReadValues(ByteReader& r, size_t maxCount) {
  std::vector<Value> out;
  ReadValues(r, maxCount, out);
  return out;
}

}  // namespace rooms
