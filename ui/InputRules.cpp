/*
 * Filters player text against a FieldRule and reports problems as localization keys. Decode splits
 * the bytes into code points, Allowed judges each one, and Clean keeps the good ones up to the
 * limit while remembering the first fault. FieldGuard runs Clean on every change of its field and
 * writes the result back; the two Check functions run it again and refuse the text on a fault.
 */
#include "ui/InputRules.h"

#include <cstdint>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "services/LocalizationManager.h"
#include "services/TextLocalization.h"

namespace doz {

namespace {

// One code point with its bytes; invalid UTF-8 comes out as refused bytes.
struct CodePoint {
  uint32_t value = 0;
  std::string bytes;
  bool valid = false;
};

// A broken sequence costs one byte and decoding resumes at the next, so a bad lead byte cannot
// swallow the valid text after it. Bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
std::vector<CodePoint> Decode(std::string_view s) {
  std::vector<CodePoint> out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    CodePoint cp;
    if (len == 0 || i + len > s.size()) {
      cp.bytes = s.substr(i, 1);
      out.push_back(cp);
      ++i;
      continue;
    }
    uint32_t v = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      v = (v << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are not text.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the sequence length: C0 80 decodes to 0, below the 0x80 needed for two
    // bytes, and is refused.
    if (!ok || v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      cp.bytes = s.substr(i, 1);
      out.push_back(cp);
      ++i;
      continue;
    }
    cp.value = v;
    cp.bytes = s.substr(i, len);
    cp.valid = true;
    out.push_back(cp);
    i += len;
  }
  return out;
}

bool IsKeyLetter(uint32_t c) { return (c >= 'a' && c <= 'y') || (c >= 'A' && c <= 'Y'); }

bool IsNicknameChar(uint32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
           c == '-' || c == '.';
  }
  // Letters of other scripts are welcome; control, invisible and direction
  // marks are not (they garble the name on other players' screens).
  if (c < 0xA0) return false;
  if (c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
      c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF))
    return false;
  return true;
}

bool Allowed(const CodePoint& cp, const FieldRule& rule) {
  if (!cp.valid) return false;
  return rule.kind == FieldRule::Kind::PrivateKey ? IsKeyLetter(cp.value) : IsNicknameChar(cp.value);
}

// A string of only spaces ends up empty: the first erase gets npos as its count, and in the second
// npos + 1 wraps to 0.
std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

namespace InputRules {

FieldRule Nickname() { return {FieldRule::Kind::Nickname, NicknameMaxLength}; }
FieldRule PrivateKey(int length) { return {FieldRule::Kind::PrivateKey, length}; }

// Refused characters do not use up the limit. With a key rule of length 4, "ab1cde" gives "abcd";
// the 1 sets the fault first, so the surplus e does not replace it.
std::string Clean(std::string_view input, const FieldRule& rule, std::string* why) {
  std::string out;
  std::string fault;
  int count = 0;
  for (const CodePoint& cp : Decode(input)) {
    if (!Allowed(cp, rule)) {
      if (fault.empty()) fault = RefusedCharactersKey;
      continue;
    }
    if (count >= rule.maxLength) {
      if (fault.empty()) fault = TooLongKey;
      continue;
    }
    out += cp.bytes;
    ++count;
  }
  if (why) *why = fault;
  return out;
}

Result<std::string> CheckNickname(std::string_view input) {
  std::string why;
  std::string clean = Clean(input, Nickname(), &why);
  if (!why.empty()) return Failure(why);
  // Trimming comes after the length check, so spaces at the ends count toward the limit.
  clean = Trim(clean);
  if (clean.empty()) return Failure(EmptyNameKey);
  return clean;
}

Result<std::string> CheckPrivateKey(std::string_view input, int length) {
  std::string why;
  std::string clean = Clean(input, PrivateKey(length), &why);
  // Only ASCII letters pass the key rule, so the byte size equals the letter count.
  if (!why.empty() || static_cast<int>(clean.size()) != length) return Failure(IncorrectKeyKey);
  return clean;
}

}  // namespace InputRules

void FieldGuard::Awake() {
  if (auto* field = GetComponent<InputField>())
    _changed = field->onValueChanged.Subscribe([this](const std::string& t) { OnChanged(t); });
  ShowMessage(_messageKey);
}

void FieldGuard::OnChanged(const std::string& text) {
  // SetText may raise the change event again; a nested pass would find clean text and hide the
  // message just shown.
  if (_cleaning) return;
  std::string why;
  std::string clean = InputRules::Clean(text, rule, &why);
  ShowMessage(why);
  if (clean != text) {
    _cleaning = true;
    GetComponent<InputField>()->SetText(clean);
    _cleaning = false;
  }
}

void FieldGuard::ShowMessage(const std::string& key) {
  // Kept even when there is no text widget yet, so Awake can show it later.
  _messageKey = key;
  Text* text = message.Get();
  if (!text) return;
  if (key.empty()) {
    text->gameObject().SetActive(false);
    return;
  }
  auto* loc = text->GetComponent<TextLocalization>();
  // With the key as item name, UiLanguage::RefreshAll can redraw the message in another language.
  if (loc) loc->SetItemName(key);
  text->gameObject().SetActive(true);
  if (loc) loc->UpdateView();
  App::CurrentScope scope(app());
  text->SetText(LocalizationManager::GetText(key));
}

}  // namespace doz
