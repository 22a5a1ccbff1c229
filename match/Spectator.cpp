/*
 * Runs a small state machine, Off, Follow or Free, that steers the camera rig. Update checks each
 * frame whether the client may watch, goes back to Off if not, and turns keys into mode changes;
 * LateUpdate then applies the mode, either keeping the rig's target current or placing the rig
 * directly. The followed player is kept as an id and looked up afresh among the room's views, so
 * this class holds no pointer to his character. The bar's buttons call the same Next, Previous and
 * FreeCamera as the keys.
 */
#include "match/Spectator.h"

#include <algorithm>
#include <cmath>

#include "dovedozoz/DovedozozController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/input/Input.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/ui/Widgets.h"
#include "match/GameController.h"
#include "maze/Generator2D.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "services/LocalizationManager.h"
#include "session/MatchWatchers.h"
#include "session/PlayerManager.h"
#include "ui/GamePanel.h"
#include "ui/KeysIndicator.h"
#include "ui/SpectateBar.h"

namespace doz {

namespace {

// The living character a view carries, if any: a human or the Dozivaduv.
bool LivingCharacter(GameObject& go) {
  if (auto* human = go.GetComponent<PlayerController>()) return !human->IsDead();
  if (auto* monster = go.GetComponent<DovedozozController>()) return !monster->IsDead();
  return false;
}

}  // namespace

Spectator* Spectator::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<Spectator>() : nullptr;
}

void Spectator::Awake() { app().SetInstance<Spectator>(this); }

void Spectator::OnDestroy() { app().ClearInstance<Spectator>(this); }

// The order of the tests matters. A watcher may always look. The Dozivaduv's player may not while
// the match runs, even when his character is dead, so that test comes before the one for a dead
// character. Once the match is over anybody may, and otherwise only a player whose own human is
// dead.
bool Spectator::MayWatch() const {
  App& a = app();
  if (MatchWatchers::IsLocalWatcher(a)) return true;
  PlayerManager* roster = a.GetInstance<PlayerManager>();
  if (roster && roster->IsDovedozoz() && !roster->IsMatchOver()) return false;
  if (roster && roster->IsMatchOver()) return true;
  GameController* match = a.GetInstance<GameController>();
  PlayerController* own = match ? match->playerController.Get() : nullptr;
  return own && own->IsDead();
}

std::vector<PlayerId> Spectator::Candidates() const {
  std::vector<PlayerId> out;
  auto& service = net::RoomService::Of(app());
  PlayerId local = service.LocalPlayerId();
  for (net::ReplicatedView* v : service.Views()) {
    PlayerId owner = v->OwnerId();
    // Views with an owner id of zero or below belong to no player that can be followed.
    if (owner <= 0 || owner == local) continue;
    if (LivingCharacter(v->gameObject())) out.push_back(owner);
  }
  // Step needs this order: it moves through the list by position and uses upper_bound on it.
  // Sorting also puts equal ids side by side, so that unique can reduce a player with several
  // living views to one entry.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Null means that the player has no living character here, because he died, left or was never
// there. Update takes that as the sign to move on to somebody else.
Transform* Spectator::TargetOf(PlayerId player) const {
  if (player == kNoPlayer) return nullptr;
  for (net::ReplicatedView* v : net::RoomService::Of(app()).Views())
    if (v->OwnerId() == player && LivingCharacter(v->gameObject())) return &v->gameObject().transform();
  return nullptr;
}

std::string Spectator::FollowedName() const {
  if (_mode != Mode::Follow) return {};
  auto& client = net::RoomService::Of(app()).Client();
  const rooms::PlayerRecord* p = client.InRoom() ? client.FindPlayer(_followed) : nullptr;
  return p ? p->nickname : std::string();
}

void Spectator::Next() { Step(+1); }
void Spectator::Previous() { Step(-1); }

void Spectator::Step(int direction) {
  if (!MayWatch()) return;
  std::vector<PlayerId> all = Candidates();
  // With nobody left to follow, the free camera takes over, so a watcher still has a view.
  if (all.empty()) {
    FreeCamera();
    return;
  }
  // Coming from Off or Free there is no current player, so Next begins at the lowest id and
  // Previous at the highest.
  PlayerId next = direction > 0 ? all.front() : all.back();
  if (_mode == Mode::Follow) {
    auto it = std::find(all.begin(), all.end(), _followed);
    if (it != all.end()) {
      // The size is added before the remainder because % keeps the sign of a negative number in
      // C++. With ids 2, 5, 7 and 2 followed, Previous gives (0 - 1 + 3) % 3 = 2, which is player
      // 7; Next from 7 gives (2 + 1 + 3) % 3 = 0, which is player 2.
      ptrdiff_t i =
          (it - all.begin() + direction + static_cast<ptrdiff_t>(all.size())) % static_cast<ptrdiff_t>(all.size());
      next = all[static_cast<size_t>(i)];
    } else if (direction > 0) {
      // The one followed is gone: the first after him.
      auto after = std::upper_bound(all.begin(), all.end(), _followed);
      // With ids 2, 5, 7 left and player 4 gone, the next is 5; had player 9 gone, there is none
      // after him and the choice wraps to 2.
      next = after == all.end() ? all.front() : *after;
    }
  }
  Follow(next);
}

void Spectator::Follow(PlayerId player) {
  _mode = Mode::Follow;
  _followed = player;
  if (CameraController* rig = CameraController::Instance()) rig->targetTransform = TargetOf(player);
}

void Spectator::FreeCamera() {
  if (!MayWatch()) return;
  CameraController* rig = CameraController::Instance();
  // The free camera starts above whatever the rig looked at.
  Vec3 from = rig ? rig->transform().position() : Vec3(0);
  // Starts freeStartHeight over the rig, but not under freeMinHeight: from a rig at height 1 the
  // camera begins at 1 + 7 = 8. The rig's look angle is taken over below, so the view keeps its
  // heading.
  _freePosition = Vec3(from.x, std::max(from.y + freeStartHeight, freeMinHeight), from.z);
  _freeYaw = rig ? rig->lookAngle : 0.0f;
  _mode = Mode::Free;
  _followed = kNoPlayer;
  if (rig) rig->targetTransform = nullptr;
}

void Spectator::Stop() {
  // Update calls Stop every frame while the client may not watch. Without this return the rig's
  // target would be overwritten each time, also for a player who never watched.
  if (_mode == Mode::Off) return;
  _mode = Mode::Off;
  _followed = kNoPlayer;
  CameraController* rig = CameraController::Instance();
  GameController* match = app().GetInstance<GameController>();
  PlayerController* own = match ? match->playerController.Get() : nullptr;
  // The camera goes back to the player's own character, or to no target if he has none.
  if (rig) rig->targetTransform = own ? &own->transform() : nullptr;
}

void Spectator::Update() {
  App::CurrentScope scope(app());
  if (!MayWatch()) {
    Stop();
    DrawBar(false);
    return;
  }
  // A watcher looks at the match from the moment there is somebody to look at.
  if (MatchWatchers::IsLocalWatcher(app()) && !_watcherStarted && !Candidates().empty()) {
    // Set once and not cleared, so a watcher who later picks the free camera is not pulled back to
    // following.
    _watcherStarted = true;
    Next();
  }
  Input& input = Input::Of(app());
  if (input.GetKeyDown(KeyCode::N)) Next();
  if (input.GetKeyDown(KeyCode::B)) Previous();
  if (input.GetKeyDown(KeyCode::F)) FreeCamera();
  // The one followed died or went: the next living one, or the free camera.
  if (_mode == Mode::Follow && !TargetOf(_followed)) Next();
  DrawBar(true);
}

void Spectator::DrawBar(bool shown) {
  SpectateBar* bar = _bar.Get();
  if (!shown) {
    if (bar) bar->Hide();
    return;
  }
  if (!bar) {
    GamePanel* game = GamePanel::Instance();
    if (!game) return;
    // The button callbacks hold a Ref instead of this, so a click after the spectator is destroyed
    // does nothing.
    Ref<Spectator> self(this);
    bar = &SpectateBar::Build(game->gameObject(), {[self] {
                                                     if (Spectator* s = self.Get()) s->Previous();
                                                   },
                                                   [self] {
                                                     if (Spectator* s = self.Get()) s->Next();
                                                   },
                                                   [self] {
                                                     if (Spectator* s = self.Get()) s->FreeCamera();
                                                   }});
    _bar = bar;
  }
  std::string title;
  if (_mode == Mode::Follow) {
    title = LocalizationManager::GetText("spectateWatching");
    // Replaces the three characters of "{0}" with the nickname; a translation without the mark is
    // shown as it is. In mode Off the title stays empty, as for a dead human who has not begun to
    // watch.
    if (size_t at = title.find("{0}"); at != std::string::npos) title.replace(at, 3, FollowedName());
  } else if (_mode == Mode::Free) {
    title = LocalizationManager::GetText(Candidates().empty() ? "spectateNobody" : "spectateFreeCamera");
  }
  bool watcher = MatchWatchers::IsLocalWatcher(app());
  bar->Show(title, watcher);
  // Repeated every frame, so a control that other code switches on again is hidden at the next
  // draw.
  if (watcher) HideOwnControls();
}

void Spectator::HideOwnControls() {
  GamePanel* game = GamePanel::Instance();
  if (!game) return;
  auto hide = [](GameObject* go) {
    if (go && go->activeSelf()) go->SetActive(false);
  };
  for (const Ref<GameObject>& button : {game->actionButton, game->dropButton, game->microphoneButton, game->axeButton})
    hide(button.Get());
  hide(game->armorSlider.Get());
  // The image's parent is hidden, not the image alone, so whatever else hangs under that parent
  // goes too.
  if (Image* health = game->playerHealth.Get())
    if (Transform* bar = health->transform().parent()) hide(&bar->gameObject());
  if (KeysIndicator* keys = game->keysIndicator.Get()) hide(&keys->gameObject());
}

void Spectator::LateUpdate() {
  if (_mode == Mode::Free) DriveFreeCamera();
  if (_mode == Mode::Follow)
    if (CameraController* rig = CameraController::Instance()) {
      // Looked up every frame because a player's character can be replaced by a new object. The
      // target is written only when it differs, and becomes null when the character is gone, until
      // Update picks another.
      Transform* target = TargetOf(_followed);
      if (rig->targetTransform.Get() != target) rig->targetTransform = target;
    }
  if (_mode != Mode::Off) ShowOnMap();
}

void Spectator::DriveFreeCamera() {
  CameraController* rig = CameraController::Instance();
  if (!rig) return;
  // The rig is placed by hand below, so it must have no character to follow meanwhile.
  rig->targetTransform = nullptr;
  float dt = app().Time().deltaTime();
  Input& input = Input::Of(app());
  // Scaled by the frame time, so the turning speed does not depend on the frame rate.
  _freeYaw += rig->mouseXInput * rig->Tuning().lookSpeed * dt;
  // Movement uses the yaw alone: looking down at freeTilt does not make the forward axis sink the
  // camera. Height changes through the climb keys only.
  Quat yaw = Rotation::Euler(0, _freeYaw, 0);
  Vec3 forward = yaw * Mathf::Forward, right = yaw * Vec3(1, 0, 0);
  Vec3 move = forward * input.GetAxis("Vertical") + right * input.GetAxis("Horizontal");
  _freePosition += move * freeSpeed * dt;
  if (input.GetKey(KeyCode::Space)) _freePosition.y += freeClimbSpeed * dt;
  if (input.GetKey(KeyCode::LeftShift)) _freePosition.y -= freeClimbSpeed * dt;
  _freePosition.y = Mathf::Clamp(_freePosition.y, freeMinHeight, freeMaxHeight);
  // Over the maze and a little around it, never off into the dark.
  if (Generator2D* generator = app().GetInstance<Generator2D>(); generator && generator->IsMazeBuilt()) {
    Int2 size = generator->MazeSize();
    // Two cells of room on each side: a maze 10 cells wide lets x run from -2 to 12 cells.
    const float margin = 2 * Generator2D::CellSize;
    _freePosition.x = Mathf::Clamp(_freePosition.x, -margin, size.x * Generator2D::CellSize + margin);
    _freePosition.z = Mathf::Clamp(_freePosition.z, -margin, size.y * Generator2D::CellSize + margin);
  }
  rig->lookAngle = _freeYaw;
  rig->transform().SetPosition(_freePosition);
  rig->transform().SetRotation(yaw);
  // The tilt goes to the pivot and the yaw to the rig, so the two angles stay independent.
  if (Transform* pivot = rig->pivotTransform.Get()) pivot->SetLocalRotation(Rotation::Euler(freeTilt, 0, 0));
}

void Spectator::ShowOnMap() {
  // A dead human's own mark stays where he fell; a watcher's map follows his view.
  if (!MatchWatchers::IsLocalWatcher(app())) return;
  IPlayerDisplay* display = PlayerPorts::Of(app()).display.get();
  CameraController* rig = CameraController::Instance();
  if (!display || !rig) return;
  // In Free mode, or when the followed character is gone, the mark falls back to the rig's own
  // position.
  Transform* target = _mode == Mode::Follow ? TargetOf(_followed) : nullptr;
  Vec3 at = target ? target->position() : rig->transform().position();
  display->UpdatePlayerPosition(at, rig->transform().rotation());
}

}  // namespace doz
