#include "rooms/Codec.h"

#include <fmt/format.h>

namespace rooms {

namespace {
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

std::string ByteReader::Str() {
  uint32_t n = U32();
  if (!Ok()) return {};
  if (n > _limits.maxStringBytes) {
    Fail(fmt::format("string of {} bytes over the bound of {}", n, _limits.maxStringBytes));
    return {};
  }
  if (n > Remaining()) {
    Fail("message truncated");
    return {};
  }
  std::string s(reinterpret_cast<const char*>(_in.data() + _pos), n);
  _pos += n;
  return s;
}

Bytes ByteReader::Blob() {
  uint32_t n = U32();
  if (!Ok()) return {};
  if (n > _limits.maxBytesLength) {
    Fail(fmt::format("byte array of {} bytes over the bound of {}", n, _limits.maxBytesLength));
    return {};
  }
  if (n > Remaining()) {
    Fail("message truncated");
    return {};
  }
  Bytes b(_in.begin() + static_cast<std::ptrdiff_t>(_pos), _in.begin() + static_cast<std::ptrdiff_t>(_pos + n));
  _pos += n;
  return b;
}

uint32_t ByteReader::Count(size_t max, const char* what, size_t minItemBytes) {
  uint32_t n = U32();
  if (!Ok()) return 0;
  if (n > max) {
    Fail(fmt::format("{} count {} over the bound of {}", what, n, max));
    return 0;
  }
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
      for (const Value& item : a) WriteValue(w, item);
    }
  };
  std::visit(V{w}, value.v);
}

Value ReadValue(ByteReader& r, bool insideArray) {
  uint8_t tag = r.U8();
  if (!r.Ok()) return {};
  switch (tag) {
    case kNull:
      return {};
    case kInt:
      return Value(r.I32());
    case kFloat:
      return Value(r.F32());
    case kBool:
      return Value(r.Bool());
    case kString:
      return Value(r.Str());
    case kBytes:
      return Value(r.Blob());
    case kCustom: {
      CustomValue c;
      c.code = r.U8();
      c.data = r.Blob();
      return Value(std::move(c));
    }
    case kArray: {
      if (insideArray) {
        r.Fail("array inside an array");
        return {};
      }
      uint32_t n = r.Count(r.limits().maxArrayItems, "array item", 1);
      ValueArray items;
      items.reserve(n);
      for (uint32_t i = 0; i < n && r.Ok(); ++i) items.push_back(ReadValue(r, true));
      return Value(std::move(items));
    }
    default:
      r.Fail(fmt::format("unknown value tag {}", tag));
      return {};
  }
}

void WriteValues(ByteWriter& w, const std::vector<Value>& values) {
  w.U32(static_cast<uint32_t>(values.size()));
  for (const Value& v : values) WriteValue(w, v);
}

std::vector<Value> ReadValues(ByteReader& r, size_t maxCount) {
  uint32_t n = r.Count(maxCount, "argument", 1);
  std::vector<Value> out;
  out.reserve(n);
  for (uint32_t i = 0; i < n && r.Ok(); ++i) out.push_back(ReadValue(r));
  return out;
}

}  // namespace rooms
