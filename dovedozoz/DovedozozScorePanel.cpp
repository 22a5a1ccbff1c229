/*
 * Writes kills over the required count, as in "2/3"; without a text it does nothing.
 */
#include "dovedozoz/DovedozozScorePanel.h"

#include <fmt/format.h>

#include "engine/ui/Widgets.h"

namespace doz {

void DovedozozScorePanel::UpdateView(int32_t kills) {
  if (Text* t = _text.Get()) t->SetText(fmt::format("{}/{}", kills, DovedozozKillsRequired));
}

}  // namespace doz
