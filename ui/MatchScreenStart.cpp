#include "ui/MatchScreenStart.h"

#include "engine/App.h"
#include "progression/BoostOffers.h"
#include "ui/GamePanel.h"

namespace doz {

void MatchScreenStart::Start() {
  App::CurrentScope scope(app());
  if (GamePanel* panel = GamePanel::Instance()) panel->Show();
  // A new visit: the boost offer before play may come once more.
  ResetBoostOffer();
}

}  // namespace doz
