#pragma once
// The system clipboard through SDL (X11, Wayland, Windows, macOS): needs SDL's
// video subsystem, which the window brings up. Text that is not UTF-8 or an
// empty clipboard reads as "".
#include <string>

#include "platform/Clipboard.h"

namespace doz::desktop {

class SdlClipboard : public Clipboard {
 public:
  std::string GetText() const override;
  void SetText(const std::string& text) override;
};

}  // namespace doz::desktop
