/*
 * Keeps the text table, converts it to and from JSON, and upper-cases UTF-8 text without using a
 * locale. One column list pairs each JSON member name with its TextItem field and drives both
 * ToJson and FromJson, so the two directions agree. ToUpperText decodes a character, maps it with
 * UpperOf and encodes it again with AppendUtf8.
 */
#include "services/LocalizationData.h"

#include <nlohmann/json.hpp>

namespace doz {

namespace {
// The nine members in table order.
struct Column {
  const char* name;
  std::string TextItem::*field;
};
const Column kColumns[] = {
    {"Name", &TextItem::Name},
    {"EnText", &TextItem::EnText},
    {"RuText", &TextItem::RuText},
    {"FrenchText", &TextItem::FrenchText},
    {"GermanText", &TextItem::GermanText},
    {"SpanishText", &TextItem::SpanishText},
    {"ArabText", &TextItem::ArabText},
    {"PortugueseText", &TextItem::PortugueseText},
    {"IndonesiaText", &TextItem::IndonesiaText},
};

uint32_t UpperOf(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // 0xF7 is the division sign, which sits among the small letters but has no capital.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  // The capital of this letter lies outside Latin-1, so no fixed offset reaches it.
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs capital/small as even/odd, with a shifted run;
  // the dotless i breaks the pairing (its capital is plain I).
  if (c == 0x131) return 'I';
  // Clearing the low bit leads from the odd small letter to the even capital before it: 0x101
  // becomes 0x100.
  if (c >= 0x100 && c <= 0x137) return c & ~1u;
  // In this run the capitals are odd, so 0x13A becomes 0x139.
  if (c >= 0x139 && c <= 0x148) return (c % 2 == 0) ? c - 1 : c;
  if (c >= 0x14A && c <= 0x177) return c & ~1u;
  if (c == 0x17A || c == 0x17C || c == 0x17E) return c - 1;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  // The second small Cyrillic block lies 80 below its letters' capitals, not 32: 0x451 becomes
  // 0x401.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// Puts the length in the lead byte and six bits in each following byte: 0x42F is written as 0xD0
// 0xAF.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

const std::string& TextItem::TextFor(int languageCode) const {
  switch (languageCode) {
    case 1: return ArabText;
    case 14: return FrenchText;
    case 15: return GermanText;
    case 20: return IndonesiaText;
    case 28: return PortugueseText;
    case 30: return RuText;
    case 34: return SpanishText;
    default: return EnText;
  }
}

// The pointer leads into the vector, so it is valid only until the list changes.
const TextItem* LocalizationData::GetLocalizationItem(std::string_view itemName) const {
  for (auto& item : LocalizationItems)
    if (item.Name == itemName) return &item;
  return nullptr;
}

std::string LocalizationData::ToJson() const {
  // The ordered type keeps members as inserted; plain json would sort them by name.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (auto& item : LocalizationItems) {
    nlohmann::ordered_json e;
    for (auto& col : kColumns) e[col.name] = item.*col.field;
    items.push_back(std::move(e));
  }
  nlohmann::ordered_json root;
  root["LocalizationItems"] = std::move(items);
  return root.dump(4) + "\n";
}

Result<LocalizationData> LocalizationData::FromJson(std::string_view text) {
  auto fail = [](std::string why) { return Failure(std::move(why)); };
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail("not JSON");
  if (!j.is_object() || !j.contains("LocalizationItems") || !j["LocalizationItems"].is_array())
    return fail("no LocalizationItems list");
  LocalizationData data;
  for (auto& e : j["LocalizationItems"]) {
    if (!e.is_object()) return fail("an item is not an object");
    TextItem item;
    for (auto& col : kColumns) {
      if (!e.contains(col.name)) continue;  // a missing column reads as empty
      if (!e[col.name].is_string()) return fail(std::string("a member ") + col.name + " is not text");
      item.*col.field = e[col.name].get<std::string>();
    }
    data.LocalizationItems.push_back(std::move(item));
  }
  return data;
}

std::string ToUpperText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xD0 >> 5 is 6, so two bytes. Zero marks a
    // byte that cannot start a character.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out += s[i++];  // not UTF-8: keep the byte as it is
      continue;
    }
    // The mask drops the length bits; for two bytes, 0xFF >> 3 keeps the low five.
    uint32_t c = len == 1 ? b : b & (0xFF >> (len + 1));
    bool valid = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (!valid) {
      // Copies just the lead byte, so a good character right after the break is still decoded.
      out += s[i++];
      continue;
    }
    AppendUtf8(out, UpperOf(c));
    // Steps by the length read, not written: the dotless i takes two bytes, its capital one.
    i += len;
  }
  return out;
}

}  // namespace doz
