#pragma once
// The name editor over the start panel. What is typed is cleaned at the field
// (refused characters, over-long input) with a visible message; apply stores
// only a name that passes the nickname rule.
#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class FieldGuard;
class InputField;

class NamePanel : public Panel {
 public:
  void Build();
  void Show() override;
  void OnApply();
  void OnCancel() { Hide(); }

 private:
  Ref<InputField> _field;
  Ref<FieldGuard> _guard;
};

}  // namespace doz
