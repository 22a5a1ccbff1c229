/*
 * Ties visibility to the object's active state; IsShown reads it through the hierarchy.
 */
#include "ui/Panel.h"

#include "engine/GameObject.h"

namespace doz {

void Panel::Show() { gameObject().SetActive(true); }
void Panel::Hide() { gameObject().SetActive(false); }
bool Panel::IsShown() const { return gameObject().activeInHierarchy(); }

}  // namespace doz
