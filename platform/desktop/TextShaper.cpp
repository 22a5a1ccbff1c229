/*
 * Turns a UTF-8 line from reading order into the order and letter forms a left-to-right glyph
 * drawer needs. VisualLine asks HasRightToLeft first, so other text is copied without the bidi
 * passes. Nothing is kept between calls.
 */
#include "platform/desktop/TextShaper.h"

#include <fribidi.h>

#include <vector>

namespace doz::desktop::TextShaper {

namespace {
std::vector<FriBidiChar> Decode(std::string_view utf8) {
  // UTF-8 never holds more code points than bytes, so this is large enough before the resize to
  // the real count.
  std::vector<FriBidiChar> u(utf8.size() + 1);
  FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, utf8.data(),
                                                 static_cast<FriBidiStrIndex>(utf8.size()), u.data());
  u.resize(static_cast<size_t>(n));
  return u;
}
}  // namespace

bool HasRightToLeft(std::string_view utf8) {
  // Only bytes of two-byte sequences and up can start Hebrew, Arabic and their kin.
  bool wide = false;
  // Cyrillic's lead bytes (D0 to D4) stay under the bound and skip the decoding; Hebrew alef,
  // U+05D0, starts with D7 and passes.
  for (char c : utf8) wide = wide || (static_cast<unsigned char>(c) >= 0xD6);
  if (!wide) return false;
  for (FriBidiChar c : Decode(utf8))
    if (FRIBIDI_IS_RTL(fribidi_get_bidi_type(c))) return true;
  return false;
}

std::string VisualLine(std::string_view utf8) {
  if (!HasRightToLeft(utf8)) return std::string(utf8);
  std::vector<FriBidiChar> u = Decode(utf8);
  auto n = static_cast<FriBidiStrIndex>(u.size());
  std::vector<FriBidiCharType> types(u.size());
  std::vector<FriBidiBracketType> brackets(u.size());
  std::vector<FriBidiLevel> levels(u.size());
  std::vector<FriBidiArabicProp> joining(u.size());
  fribidi_get_bidi_types(u.data(), n, types.data());
  fribidi_get_bracket_types(u.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()))
    return std::string(utf8);
  // Joining depends on a letter's neighbours in reading order, so shaping has to come before the
  // reordering.
  fribidi_get_joining_types(u.data(), n, joining.data());
  fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
  FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(flags, levels.data(), n, joining.data(), u.data());
  if (!fribidi_reorder_line(flags, types.data(), n, 0, base, levels.data(), u.data(), nullptr))
    return std::string(utf8);
  // A code point takes at most four bytes in UTF-8; the extra one is for the terminator.
  std::string out(u.size() * 4 + 1, '\0');
  FriBidiStrIndex bytes = fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, u.data(), n, out.data());
  out.resize(static_cast<size_t>(bytes));
  return out;
}

}  // namespace doz::desktop::TextShaper
