/*
 * Makes outside text fit for a log line and finds control characters in it. Both functions walk
 * the text through DecodeAt, one code point at a time, and step over an undecodable byte singly,
 * so decoding resumes right after it.
 */
#include "rooms/LogText.h"

#include <fmt/format.h>

namespace rooms {

namespace {

// The code point starting at `i` and its length in bytes; length 0 for a byte
// that does not start a valid sequence (overlong forms and surrogates included).
struct CodePoint {
  uint32_t value = 0;
  size_t length = 0;
};

CodePoint DecodeAt(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) return {c, 1};
  // Lead bytes above 0xF4 also land on 3 here; the next line turns them away, together with
  // sequences cut off by the end of the text.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return {};
  // Keeps the lead byte's payload bits. For C3 A9, n is 2 and the mask 0x1F: 3, then (3 << 6) |
  // 0x29 = 0xE9.
  uint32_t v = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {};
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return {};
  return {v, n};
}

bool IsControl(uint32_t v) { return v < 0x20 || (v >= 0x7F && v <= 0x9F) || v == 0x2028 || v == 0x2029; }

}  // namespace

size_t FindControlCharacter(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    CodePoint cp = DecodeAt(text, i);
    if (cp.length == 0) {
      ++i;  // an invalid byte is not a control character by itself
      continue;
    }
    if (IsControl(cp.value)) return i;
    i += cp.length;
  }
  return std::string_view::npos;
}

std::string EscapeForLog(std::string_view text, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes) + 8);
  size_t i = 0;
  // The bound is checked before each code point, so that none is split: the output can pass
  // `maxBytes` by part of one escape or character, and the closing note comes on top.
  while (i < text.size() && out.size() < maxBytes) {
    CodePoint cp = DecodeAt(text, i);
    if (cp.length == 0) {
      out += fmt::format("\\x{:02X}", static_cast<uint8_t>(text[i]));
      ++i;
      continue;
    }
    if (cp.value == '\\' || cp.value == '\'' || cp.value == '"') {
      out += '\\';
      out += static_cast<char>(cp.value);
    } else if (cp.value == '\n') {
      out += "\\n";
    } else if (IsControl(cp.value)) {
      out += cp.value < 0x100 ? fmt::format("\\x{:02X}", cp.value) : fmt::format("\\u{:04X}", cp.value);
    } else {
      out.append(text.substr(i, cp.length));
    }
    i += cp.length;
  }
  if (i < text.size()) out += fmt::format("...(+{} bytes)", text.size() - i);
  return out;
}

}  // namespace rooms
