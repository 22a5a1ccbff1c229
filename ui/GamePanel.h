#pragma once
// The holder of the in-match display: the player's bars, keys and buttons, the
// Dozivaduv's bars and controls, the lift's countdown, and the panels the
// match opens (menu, boards, reward, respawn, cage, notices). It keeps no
// match state: the match pushes values in, its buttons call back through
// MatchPorts.
#include <glm/vec2.hpp>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/MatchPorts.h"
#include "ui/Panel.h"

namespace doz {

class AchievementsProgressPanel;
class Button;
class CarryRefusedPanel;
class CooldownButton;
class FinalLiftPanel;
class GameMenuPanel;
class GameObject;
class GameOverDovedozozPanel;
class GameOverPanel;
class GameRewardPanel;
class Image;
class KeysIndicator;
class MarkPanel;
class NeedKeyPanel;
class NewAchievementPanel;
class NoPlayersLeftPanel;
class NotificationBlock;
class PlayersPanel;
class ReturnToLiftPanel;
class ScoreNotificationBlock;
class Slider;
class Text;
class TutorialPanel;

class GamePanel : public Panel {
 public:
  static GamePanel* Instance();

  // --- the HUD, made by Build ---
  Ref<GameObject> aimRect;
  Ref<Image> aimAttackCooldown;
  Ref<GameObject> dovedozozHealthBar, dovedozozArmorBar;
  Ref<Image> dovedozozHealthFill, dovedozozArmorFill;
  Ref<Image> playerHealth, playerArmor;
  Ref<GameObject> armorSlider;
  // The red flash of a hit; the character's hit indicator drives its colour.
  Ref<Image> hitIndicator;
  Ref<KeysIndicator> keysIndicator;
  Ref<GameObject> timerPanel;
  Ref<Text> timerText;
  Ref<GameObject> actionButton, dropButton, microphoneButton, axeButton;
  Ref<CooldownButton> dovedozozAttackButton, dovedozozAoeButton, dovedozozHideButton;
  Ref<GameObject> dovedozozRespawnBlock, reviveButton;
  // The respawn block's parts: its button with the cooldown fill, the status and the timer.
  Ref<Button> dovedozozRespawnButton;
  Ref<Image> dovedozozRespawnFill;
  Ref<Text> dovedozozRespawnStatusText, dovedozozRespawnTimerText;
  Ref<Slider> aoeCastSlider;
  Ref<GameObject> ghostVision;
  Ref<GameObject> menuButton;
  // The Dozivaduv's kill counter: the scene puts the counter that draws
  // "kills/required" on it.
  Ref<GameObject> dovedozozScorePanel;
  Ref<Text> dovedozozScoreText;

  // --- the panels, wired by the scene ---
  Ref<ScoreNotificationBlock> scoreNotificationBlock;
  Ref<PlayersPanel> playersPanel;
  Ref<Panel> loadingPanel;
  Ref<Panel> maskTutorialPanel;
  Ref<TutorialPanel> tutorialPanel;
  Ref<GameMenuPanel> gameMenuPanel;
  Ref<GameOverPanel> gameOverPanel;
  Ref<GameOverDovedozozPanel> gameOverDovedozozPanel;
  Ref<Panel> settingsPanel;
  Ref<GameRewardPanel> rewardPanel;
  Ref<NoPlayersLeftPanel> noPlayersLeftPanel;
  Ref<Panel> respawnPanel;
  Ref<Panel> cagePanel;
  Ref<MarkPanel> markPanel;
  Ref<NeedKeyPanel> needKeyPanel;
  Ref<ReturnToLiftPanel> returnToLiftPanel;
  Ref<FinalLiftPanel> finalLiftPanel;
  Ref<AchievementsProgressPanel> achievementsProgressPanel;
  Ref<NewAchievementPanel> newAchievementPanel;
  Ref<NotificationBlock> liftPartNotification;
  Ref<NotificationBlock> dovedozozKillNotification;
  Ref<CarryRefusedPanel> carryRefusedPanel;

  void Build();
  // Ties the panels to each other (boards → reward → leaving) and listens to
  // the achievements; called once the scene has wired the panels.
  void Wire();
  void OnDestroy() override;

  // --- called by the match ---
  void SetPlayerUI(bool isDovedozoz);
  void UpdatePlayerHealth(float healthPart);
  void UpdatePlayerArmor(float armorPart);
  void UpdateAimAttackProgress(float fill);
  void SetGhostVision(bool ghost);
  void UpdateKeysIndicator(int keysCount);
  void ShowLiftNotification(float time);
  void UpdateLiftTimer(float time);
  void HideLiftTimer();
  void ShowGameOverPanel(GameOverVariant variant);
  // The Dozivaduv's end: its board, or first the notice that no human is left.
  void ShowDovedozozGameOver(bool noPlayersLeft);
  void UpdateDovedozozHealth(float part);
  void UpdateDovedozozArmor(float part);
  void ShowDovedozozBars(bool health, bool armor);
  // The Dozivaduv's crosshair: where on the canvas, and red while a human is locked on.
  void SetAim(glm::vec2 canvasPosition, bool locked);
  void ShowCastSlider(bool show);
  void SetCastProgress(float progress);

  void OnMenuButton();
  void OnRewardPanelClosed();
  // Continue on either board: the reward panel with the roster's amounts.
  void ShowRewardPanel();

 private:
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
