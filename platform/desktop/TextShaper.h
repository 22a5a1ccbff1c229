#pragma once
// Right-to-left text for a drawer that places glyphs left to right by code
// point (ImGui): FriBidi orders each line for display (Unicode's bidi rules,
// mirrored brackets) and gives Arabic letters their joined forms (the
// presentation forms, which the UI font's atlas carries). Text without
// right-to-left script comes back unchanged.
#include <string>
#include <string_view>

namespace doz::desktop::TextShaper {

bool HasRightToLeft(std::string_view utf8);
// One line in the order it is drawn, left to right.
std::string VisualLine(std::string_view utf8);

}  // namespace doz::desktop::TextShaper
