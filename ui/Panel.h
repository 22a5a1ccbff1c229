#pragma once
// The base of every screen panel: the panel's object is the root of its widget
// tree, and showing or hiding the panel is that object's active state. Panels
// that need more (a timer, a text) override Show and Hide and call the base.
#include "engine/Component.h"

namespace doz {

class Panel : public Component {
 public:
  virtual void Show();
  virtual void Hide();
  bool IsShown() const;

  // Redraws the texts the panel composes itself (a localized part and a
  // value); called on every panel when the language changes.
  virtual void Refresh() {}
};

}  // namespace doz
