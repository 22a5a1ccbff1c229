#include "platform/web/PhoneKeyboard.h"

#include <emscripten/emscripten.h>

#include "engine/ui/Widgets.h"
#include "platform/desktop/UiDrawer.h"

namespace {

// The page's script owns the input (tools/web/index.html).
EM_JS(void, doz_keyboard_field, (const char* text, int limit), {
  if (Module.dozKeyboard) Module.dozKeyboard.field(UTF8ToString(text), limit);
});
EM_JS(void, doz_keyboard_close, (), {
  if (Module.dozKeyboard) Module.dozKeyboard.close();
});

}  // namespace

namespace doz::web {

void PhoneKeyboard::Frame() {
  InputField* focused = _ui.FocusedField();
  if (focused == _field.Get()) return;
  _field = Ref<InputField>(focused);
  if (focused)
    doz_keyboard_field(focused->text().c_str(), focused->characterLimit());
  else
    doz_keyboard_close();
}

bool PhoneKeyboard::Editing() const { return _field.Get() != nullptr; }

bool PhoneKeyboard::FieldAt(glm::vec2 pixel, int width, int height) const { return _ui.FieldAt(pixel, width, height); }

void PhoneKeyboard::Typed(const std::string& value) {
  InputField* field = _field.Get();
  if (!field || field != _ui.FocusedField()) return;
  const std::string& now = field->text();
  size_t same = 0;
  while (same < now.size() && same < value.size() && now[same] == value[same]) ++same;
  // Back to a whole character where the two part.
  while (same > 0 && same < value.size() && (static_cast<unsigned char>(value[same]) & 0xC0) == 0x80) --same;
  while (field->text().size() > same)
    if (!_ui.Backspace()) return;
  if (same < value.size()) _ui.TypeText(value.substr(same));
  // A field that cut what was typed (its character limit) shows the page what it kept.
  if (field->text() != value) doz_keyboard_field(field->text().c_str(), field->characterLimit());
}

void PhoneKeyboard::Done() {
  if (_field.Get() && _field.Get() == _ui.FocusedField()) _ui.SubmitField();
  _field = {};
  doz_keyboard_close();
}

}  // namespace doz::web
