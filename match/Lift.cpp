/*
 * Runs the lift from its opening to the end of the match. When all tasks are complete the doors
 * open; the button then makes the master either end the game at once, if every human is inside, or
 * start a countdown on all clients. The master's timer is streamed to the others, and the end
 * comes by timeout or by the last human stepping in. RpcEndGame starts the ride on each client,
 * LateUpdate moves the cabin, and EndCutscene shows the result. The flags for pressed, moving and
 * ended guard these stages against repeats.
 */
#include "match/Lift.h"

#include <cmath>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "match/GameController.h"
#include "match/LiftControl.h"
#include "match/PlayerCountTrigger.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/PlayerMotor.h"
#include "services/AnalyticManager.h"
#include "services/BeeperSound.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/MatchTuning.h"
#include "session/PlayerManager.h"
#include "session/TaskManager.h"

namespace doz {

Lift* Lift::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<Lift>() : nullptr;
}

bool Lift::IsMaster() const { return net::RoomService::Of(app()).CountsAsMaster(); }

void Lift::Awake() {
  app().SetInstance<Lift>(this);
  const LiftTuning& t = MatchTuning::Of(app()).lift;
  _liftMoveTime = t.moveTime;
  _moveSpeed = t.moveSpeed;
  _liftWaitingTime = t.waitingTime;
  // A borrowed pointer; MatchTasks owns the task.
  _returnToLiftTask = MatchTasks::Of(app()).returnToLift.get();
  auto* view = GetComponent<net::ReplicatedView>();
  if (!view) {
    app().Log().Error("Lift {} has no replicated view: it cannot leave", gameObject().name());
    return;
  }
  // Only the master runs the lift.
  view->On<>("RpcStartCountdown", net::SenderRule::Master(), [this] { RpcStartCountdown(); });
  view->On<>("RpcEndGame", net::SenderRule::Master(), [this] { RpcEndGame(); });
  // The timer is sent only during a countdown. An empty payload is therefore valid, a short or
  // non-finite one is rejected, and a value that arrives before this client has seen the countdown
  // start is read but not used.
  view->AddStream(
      [this](rooms::ByteWriter& w) {
        if (_isButtonPressed) w.F32(_endTimer);
      },
      [this](rooms::ByteReader& r) {
        if (r.AtEnd()) return true;
        float t = r.F32();
        if (!r.Ok() || !std::isfinite(t)) return false;
        if (_isButtonPressed) _endTimer = t;
        return true;
      });
}

void Lift::Start() {
  if (TaskManager* tasks = TaskManager::Instance()) tasks->onAllTaskComplete.push_back([this] { Activate(); });
  if (PlayerCountTrigger* counter = _counterTrigger.Get())
    _subscriptions.push_back(counter->PlayersListUpdateEvent.Subscribe([this] { OnPlayersListUpdate(); }));
  auto& s = net::RoomService::Of(app());
  // OnLiftButton notes the press on each client that sees it, which lets a new master know of it.
  _subscriptions.push_back(s.masterSwitched.Subscribe([this](PlayerId) {
    // A press the old master left unanswered is decided here.
    if (IsMaster() && _buttonSeen && !_isButtonPressed && !_isMoving && !_isEnd) MasterDecide();
  }));
  _subscriptions.push_back(s.playerLeft.Subscribe([this](const rooms::PlayerRecord&) { OnPlayersListUpdate(); }));
}

void Lift::OnDestroy() {
  _subscriptions.clear();
  app().ClearInstance<Lift>(this);
}

// Two inside against three alive gives false, three against three true. More inside than alive
// also passes, so the test is not for equality.
bool Lift::IsAllIn() const {
  PlayerCountTrigger* counter = _counterTrigger.Get();
  PlayerManager* roster = PlayerManager::Instance();
  size_t inside = counter ? counter->Players().size() : 0;
  size_t humans = roster ? roster->AlivePlayers().size() : 0;
  // Alone (no room), the local human is the only one.
  if (!net::RoomService::Of(app()).InRoom()) humans = 1;
  return inside >= humans;
}

void Lift::Activate() {
  // A second call would add the task again and restart the doors.
  if (_isOpen) return;
  _isOpen = true;
  if (SoundAction* s = _doorsSound.Get()) s->Play();
  StartRoutine(OpenDoors());
  if (GameObject* f = _falloutTrigger.Get()) f->SetActive(false);
  if (LiftControl* c = _liftControl.Get()) c->Activate();
  if (TaskManager* tasks = TaskManager::Instance())
    if (_returnToLiftTask) tasks->AddTask(*_returnToLiftTask);
}

Routine Lift::OpenDoors() {
  // The leaves shrink to 0.3 of their width in two seconds: with one second left the factor is 0.5
  // and the scale 0.65. The max keeps a last frame that overshoots at exactly 0.3.
  for (float left = 2.0f; left > 0;) {
    co_await NextFrame();
    left -= app().Time().deltaTime();
    float x = Mathf::Lerp(1.0f, 0.3f, 1 - std::max(left, 0.0f) / 2);
    for (auto& d : _liftDoors)
      if (Transform* leaf = d.Get()) leaf->SetLocalScale(Vec3(x, 1, 1));
  }
  RefreshDoorColliders();
}

// Called after the leaves change scale. Only enabled colliders are switched off and on, so one
// disabled on purpose stays disabled.
void Lift::RefreshDoorColliders() {
  for (auto& d : _liftDoors)
    if (Transform* leaf = d.Get())
      for (Collider* c : leaf->gameObject().GetComponentsInChildren<Collider>())
        if (c->enabled()) {
          c->SetEnabled(false);
          c->SetEnabled(true);
        }
}

void Lift::OnLiftButton() {
  // Recorded before the early return and on non-masters too, because the master-switch handler
  // relies on it.
  _buttonSeen = true;
  if (_isButtonPressed || _isMoving || _isEnd) return;
  if (_returnToLiftTask) _returnToLiftTask->Reset();
  if (SoundAction* s = _buttonSound.Get()) s->Play();
  if (IsMaster()) MasterDecide();
}

void Lift::MasterDecide() {
  auto* view = GetComponent<net::ReplicatedView>();
  if (IsAllIn())
    MasterEndGame();
  else if (view)
    view->Command("RpcStartCountdown", net::RpcTarget::All);
}

bool Lift::HasOutcome() const {
  PlayerManager* roster = PlayerManager::Instance();
  // An outcome is final: either the lift has left or the Dozivaduv has won, and neither may
  // replace the other.
  return _isMoving || _isEnd || (roster && roster->IsDovedozozWin);
}

void Lift::MasterEndGame() {
  if (_endSent || HasOutcome()) return;
  // The command takes effect only when RpcEndGame runs. Until then an expired timer would send it
  // again every frame without this flag.
  _endSent = true;
  if (auto* view = GetComponent<net::ReplicatedView>()) view->Command("RpcEndGame", net::RpcTarget::All);
}

void Lift::RpcStartCountdown() {
  // A repeated command must not set a running timer back to its full time.
  if (_isButtonPressed || HasOutcome()) return;
  _isButtonPressed = true;
  _endTimer = _liftWaitingTime;
  MatchHud& hud = MatchHud::Of(app());
  hud.liftNotice = true;
  hud.liftTimerShown = true;
  hud.liftTimer = _endTimer;
  if (BeeperSound* b = _beeper.Get()) b->Enable(_endTimer);
}

void Lift::OnPlayersListUpdate() {
  if (!IsMaster()) return;
  // Done before IsAllIn, which counts the entries of this list.
  if (PlayerCountTrigger* counter = _counterTrigger.Get()) counter->Prune();
  if (_isButtonPressed && !_isMoving && !_isEnd && IsAllIn()) MasterEndGame();
}

void Lift::Update() {
  if (!_isButtonPressed || _isMoving || _isEnd) return;
  // Moving and ended were ruled out above, so only a Dozivaduv win can be meant.
  if (HasOutcome()) {
    // The Dozivaduv won during the countdown: the lift stays.
    _isButtonPressed = false;
    if (BeeperSound* b = _beeper.Get()) b->Disable();
    MatchHud& hud = MatchHud::Of(app());
    hud.liftTimerShown = false;
    hud.liftNotice = false;
    return;
  }
  MatchHud::Of(app()).liftTimer = std::max(_endTimer, 0.0f);
  if (BeeperSound* b = _beeper.Get()) b->UpdateTimer(_endTimer);
  // Only the master counts down; the others show what it streams.
  if (!IsMaster()) return;
  // Non-masters returned above; counting here as well would make them drift from the streamed
  // value.
  _endTimer -= app().Time().deltaTime();
  if (_endTimer <= 0) MasterEndGame();
}

void Lift::RpcEndGame() {
  // Tested before any state changes, so a late or repeated command can't turn a Dozivaduv win into
  // an escape.
  if (HasOutcome()) return;
  GameController* gc = GameController::Instance();
  if (gc) gc->OnPlayersEscaped();
  _isMoving = true;
  _moveTimer = _liftMoveTime;
  for (auto& d : _liftDoors)
    if (Transform* leaf = d.Get()) leaf->SetLocalScale(Vec3(1));
  RefreshDoorColliders();
  if (!_mainCamera)
    if (auto* rig = app().FindObjectOfType<CameraController>()) _mainCamera = &rig->gameObject();
  if (GameObject* cam = _mainCamera.Get()) cam->SetActive(false);
  if (GameObject* cam = _finalCutsceneCamera.Get()) cam->SetActive(true);
  PlayerManager* roster = PlayerManager::Instance();
  if (roster && !roster->IsDovedozoz()) {
    PlayerController* pc = gc ? gc->playerController.Get() : nullptr;
    PlayerCountTrigger* counter = _counterTrigger.Get();
    // Decided once, by who is in the cabin as the lift leaves. It stays false for the Dozivaduv,
    // who skips this block.
    _isWin = pc && counter && counter->Contains(*pc);
    if (_isWin) {
      // The escapee rides along with the cabin (no falling through its rising floor).
      pc->transform().SetParent(_rb ? _rb.Get() : &transform(), true);
      if (PlayerMotor* motor = pc->Motor()) motor->SetUseGravity(false);
      roster->OnGetLift();
    } else if (gc) {
      // Those left behind lose control now; escapees keep it until EndCutscene.
      gc->EnablePlayerControls(false);
    }
    roster->CmdReportFinalScore();
  }
  if (SoundAction* s = _liftLoopSound.Get()) s->Play();
  if (BeeperSound* b = _beeper.Get()) b->Disable();
  MatchHud& hud = MatchHud::Of(app());
  hud.liftTimerShown = false;
  hud.liftNotice = false;
  App::CurrentScope scope(app());
  if (AnalyticManager* analytics = AnalyticManager::Instance())
    analytics->ReportEvent("GameOver", "isWin", AnalyticValue(_isWin));
}

void Lift::LateUpdate() {
  if (!_isMoving || _isEnd) return;
  float dt = app().Time().deltaTime();
  _moveTimer -= dt;
  if (_moveTimer <= 0) {
    EndCutscene();
    return;
  }
  Transform& cabin = _rb ? *_rb.Get() : transform();
  // Scaled by frame time, so speed 2 over 0.02 s moves the cabin 0.04 along its own forward axis.
  cabin.SetPosition(cabin.position() + _moveSpeed * dt * cabin.forward());
}

void Lift::EndCutscene() {
  // Set before the rest so that Update, LateUpdate and the button treat the lift as finished.
  _isEnd = true;
  _isMoving = false;
  if (SoundAction* s = _loopStop.Get()) s->Play();
  GameController* gc = GameController::Instance();
  if (gc) gc->EnablePlayerControls(false);
  MatchHud& hud = MatchHud::Of(app());
  PlayerManager* roster = PlayerManager::Instance();
  if (roster && roster->IsDovedozoz())
    hud.dovedozozGameOver = true;
  else
    hud.gameOver = _isWin ? GameOverVariant::Escaped : GameOverVariant::Left;
  App::CurrentScope scope(app());
  if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->ReportMazeProgressFunnel("FinalCutscene");
  // Raised last, when the HUD already holds the result listeners may want to show.
  if (roster) roster->MatchEnded.Raise();
}

}  // namespace doz
