#pragma once
// What the player may type into the name and private-key fields. A field
// guard cleans what arrives (typed or pasted) at once and says why; the
// apply buttons check again before anything is stored or sent.
#include <string>
#include <string_view>

#include "common/Result.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace doz {

class InputField;
class Text;

struct FieldRule {
  enum class Kind { Nickname, PrivateKey };
  Kind kind = Kind::Nickname;
  // In characters (UTF-8 code points).
  int maxLength = 16;
};

namespace InputRules {
inline constexpr int NicknameMaxLength = 16;

FieldRule Nickname();
FieldRule PrivateKey(int length);

// The input with every refused character removed and cut to the rule's
// length; `why` names the first fault found ("" when the text was fine):
// the localization key of the message to show.
std::string Clean(std::string_view input, const FieldRule& rule, std::string* why);
// A name to store: trimmed, 1..16 characters, nothing refused. The failure
// is the localization key of the message.
Result<std::string> CheckNickname(std::string_view input);
// A key to send: exactly `length` letters of the key alphabet.
Result<std::string> CheckPrivateKey(std::string_view input, int length);

inline constexpr const char* RefusedCharactersKey = "inputRefusedCharacters";
inline constexpr const char* TooLongKey = "inputTooLong";
inline constexpr const char* EmptyNameKey = "inputEmptyName";
inline constexpr const char* IncorrectKeyKey = "incorrectKey";
}  // namespace InputRules

// On an input field: cleans every change by its rule and shows the reason in
// the message text (hidden again once the text is fine).
class FieldGuard : public Component {
 public:
  FieldRule rule;
  Ref<Text> message;

  void Awake() override;
  // Shows a message by its localization key ("" hides it).
  void ShowMessage(const std::string& key);
  const std::string& MessageKey() const { return _messageKey; }

 private:
  void OnChanged(const std::string& text);
  Subscription _changed;
  bool _cleaning = false;
  std::string _messageKey;
};

}  // namespace doz
