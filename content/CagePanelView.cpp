/*
 * Copies the cage rules' state onto the match screen once per frame and hands the screen's taps
 * back to the rules. The lookup and the one-time wiring are retried from LateUpdate(), so the
 * rules may come into being after this view has started.
 */
#include "content/CagePanelView.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "maze/CagePanel.h"
#include "maze/CageReleaseButton.h"
#include "ui/Panel.h"
#include "ui/UiFactory.h"

namespace doz {

namespace {
// Acts only on a real change, so the calls made in each frame cost nothing while the state holds.
// An empty reference is ignored.
void SetActive(const Ref<GameObject>& go, bool on) {
  if (GameObject* g = go.Get(); g && g->activeSelf() != on) g->SetActive(on);
}
}  // namespace

CagePanel* CagePanelView::Rules() {
  if (!_rules) _rules = app().GetInstance<CagePanel>();
  return _rules.Get();
}

void CagePanelView::Start() { Bind(); }

void CagePanelView::Bind() {
  CagePanel* rules = Rules();
  if (!rules || _bound) return;
  _bound = true;
  // The handlers hold references and look them up at each tap, so a tap that comes after the rules
  // are gone does nothing.
  Ref<CagePanel> ref(rules);
  if (Button* key = keyButton.Get())
    UiFactory::SetOnClick(*key, [this, ref] {
      App::CurrentScope scope(app());
      if (CagePanel* r = ref.Get()) r->OnKeyButtonClick();
    });
  for (size_t i = 0; i < releaseButtons.size() && i < rules->_releaseButtons.size(); ++i) {
    Ref<CageReleaseButton> target = rules->_releaseButtons[i];
    if (Button* b = releaseButtons[i].button.Get())
      UiFactory::SetOnClick(*b, [this, target] {
        App::CurrentScope scope(app());
        if (CageReleaseButton* r = target.Get()) r->OnClick();
      });
  }
  // The wiring stops at the shorter list. With five buttons on screen and four in the rules, the
  // first four work and LateUpdate() keeps the fifth hidden.
  if (releaseButtons.size() != rules->_releaseButtons.size())
    app().Log().Error("The cage panel shows {} release buttons of the {} the cage rules have", releaseButtons.size(),
                      rules->_releaseButtons.size());
}

void CagePanelView::LateUpdate() {
  CagePanel* rules = Rules();
  Panel* screen = panel.Get();
  if (!rules || !screen) return;
  Bind();
  bool shown = rules->IsShown();
  if (shown != screen->gameObject().activeSelf()) shown ? screen->Show() : screen->Hide();
  if (!shown) return;
  if (Image* fill = releaseFill.Get()) fill->SetFillAmount(rules->ReleaseProgress());
  if (Button* key = keyButton.Get()) SetActive(Ref<GameObject>(&key->gameObject()), rules->IsKeyButtonShown());
  for (size_t i = 0; i < releaseButtons.size(); ++i) {
    ReleaseButtonView& view = releaseButtons[i];
    CageReleaseButton* state = i < rules->_releaseButtons.size() ? rules->_releaseButtons[i].Get() : nullptr;
    bool visible = state && state->IsVisible();
    SetActive(view.root, visible);
    if (!visible) continue;
    if (GameObject* root = view.root.Get()) root->transform().SetLocalScale(state->ButtonScale());
    SetActive(view.light, state->IsLightShown());
    if (GameObject* light = view.light.Get()) light->transform().SetLocalScale(state->LightScale());
    // The idle ring breathes until the first tap.
    SetActive(view.idleRing, state->IsIdleAnimEnabled());
    if (GameObject* ring = view.idleRing.Get()) {
      // The sine runs from -1 to 1, so the ring scales between 0.92 and 1.08, one breath for about
      // 1.05 units of TimeLeft().
      float breath = 1.0f + 0.08f * std::sin(state->TimeLeft() * 6.0f);
      ring->transform().SetLocalScale(Vec3(breath, breath, 1));
    }
  }
}

}  // namespace doz
