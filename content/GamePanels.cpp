/*
 * Builds the match display on one canvas and stores a pointer to each piece where the match code
 * reaches it: on the UIManager, on the GamePanel or on the panel that uses it. UseMatchDisplay
 * subscribes to scene loads; for the "Maze" scene it runs BuildGamePanels and then creates the
 * link to the match. The canvas is filled from back to front, world markers first and the loading
 * screen last, as later children draw over earlier ones. Wire runs once the game panel's pointers
 * are set, and a closing loop then switches the panels off, so play starts from a known state.
 */
#include "content/GamePanels.h"

#include <string>

#include "content/CagePanelView.h"
#include "content/MatchDisplayLink.h"
#include "dovedozoz/DovedozozRespawnBlock.h"
#include "dovedozoz/DovedozozScorePanel.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/RectTransform.h"
#include "maze/CagePanel.h"
#include "maze/MiniMap.h"
#include "player/OnScreenHitIndicator.h"
#include "session/PlayerManager.h"
#include "ui/AchievementsProgressPanel.h"
#include "ui/CarryRefusedPanel.h"
#include "ui/CooldownButton.h"
#include "ui/FinalLiftPanel.h"
#include "ui/GameMenuPanel.h"
#include "ui/GameOverDovedozozPanel.h"
#include "ui/GameOverPanel.h"
#include "ui/GamePanel.h"
#include "ui/GameRewardPanel.h"
#include "ui/LoadingPanel.h"
#include "ui/MarkPanel.h"
#include "ui/MatchPointer.h"
#include "ui/MatchScreenStart.h"
#include "ui/NewAchievementPanel.h"
#include "ui/NoPlayersLeftPanel.h"
#include "ui/PlayersPanel.h"
#include "ui/RespawnPanel.h"
#include "ui/ScoreNotificationBlock.h"
#include "ui/SettingsPanel.h"
#include "ui/TaskPanel.h"
#include "ui/TutorialPanel.h"
#include "ui/UIManager.h"
#include "ui/UiFactory.h"
#include "ui/WorldMarkersController.h"

namespace doz {

namespace {

constexpr int kWorldMarkers = 8;
constexpr int kScoreSlots = 4;
// The cage rules of the match scene have four; a screen without them shows as many.
constexpr int kCageReleaseButtons = 4;

// Makes a message panel of type P, which needs a _showTime and a _text that takes a Text pointer.
// With a key the text is localized here; with an empty key it starts blank, and nothing can be
// read until other code fills it. The panel is not hidden here: the closing loop of
// BuildGamePanels does that, so a new message must be added to that list.
template <class P>
P& Timed(GameObject& parent, const std::string& name, const Layout& layout, float showTime, const std::string& key,
         int fontSize = 34) {
  GameObject& go = UiFactory::Node(parent, name, layout);
  P& panel = go.AddComponent<P>();
  panel._showTime = showTime;
  go.AddComponent<Image>().SetColor(UiColors::Backdrop);
  panel._text = key.empty() ? &UiFactory::AddText(go, "Text", Layout::Stretch(10), "", fontSize)
                            : &UiFactory::AddLocalizedText(go, "Text", Layout::Stretch(10), key, fontSize);
  return panel;
}

// The prisoner's release panel: the key button, the release bar and the
// buttons that pop up to speed it, drawn from the cage rules' state.
Panel& CagePanelTree(App& app, GameObject& parent) {
  Panel& panel = UiFactory::AddPanel<Panel>(parent, "CagePanel");
  GameObject& root = panel.gameObject();
  // The view sits on an object of its own, not under the panel, so switching the panel off does
  // not switch the view off with it.
  auto& view = app.CreateGameObject("CagePanelView").AddComponent<CagePanelView>();
  view.panel = &panel;
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(180, 70), "cageTitle", 40, UiColors::Bad);
  GameObject& bar = UiFactory::Node(root, "ReleaseProgressBar", Layout::At({0.5f, 1}, {0, -290}, {700, 36}));
  bar.AddComponent<Image>().SetColor(UiColors::Frame);
  // The fill starts at 0, and its inset of 4 leaves the bar's own colour showing as a border.
  view.releaseFill = &UiFactory::AddFill(bar, "Fill", Layout::Stretch(4), UiColors::Good, 0);
  view.keyButton = &UiFactory::AddButton(root, "KeyButton", Layout::At({0.5f, 1}, {0, -380}, {360, 90}), "cageUseKey",
                                         nullptr, UiColors::Accent);
  view.keyButton->gameObject().SetActive(false);
  // As many buttons as the cage rules have, two by two in the middle of the
  // view, clear of the display's columns and buttons on both sides.
  CagePanel* rules = app.GetInstance<CagePanel>();
  // The count is taken once, while the panel is built, so the cage rules must already exist by
  // then for their number to be used. Rules created later do not add buttons.
  int count = rules ? static_cast<int>(rules->_releaseButtons.size()) : kCageReleaseButtons;
  for (int i = 0; i < count; ++i) {
    // Even numbers go left and odd ones right, and each pair moves a row down: button 0 is at
    // (-115, -40), button 1 at (115, -40), button 2 at (-115, -170) and button 5 at (115, -300).
    // The row number wraps after three, so button 6 would land on button 0 again; more than six
    // buttons need another layout.
    float x = (i % 2 == 0 ? -1.0f : 1.0f) * 115;
    float y = -40 - 130.0f * static_cast<float>(i / 2 % 3);
    GameObject& at = UiFactory::Node(root, "ReleaseButton" + std::to_string(i), Layout::Center(x, y, 200, 110));
    CagePanelView::ReleaseButtonView parts;
    parts.root = &at;
    // The light and the ring are both larger than the 200 by 110 button, and rows are only 130
    // apart, so the light's 180 reaches into the next row. Neither takes raycasts, or a click
    // meant for a neighbouring button could end on them. They are made before the button so that
    // it draws on top.
    Image& light =
        UiFactory::AddImage(at, "Light", Layout::Center(0, 0, 270, 180), {1, 0.95f, 0.5f, 0.45f}, "shape:ring");
    light.SetRaycastTarget(false);
    light.gameObject().SetActive(false);
    parts.light = &light.gameObject();
    Image& ring = UiFactory::AddImage(at, "IdleRing", Layout::Center(0, 0, 230, 140), UiColors::White, "shape:ring");
    ring.SetRaycastTarget(false);
    parts.idleRing = &ring.gameObject();
    parts.button = &UiFactory::AddButton(at, "Tap", Layout::Stretch(), "cageTap", nullptr, UiColors::Good);
    // Hiding the root hides the button, its ring and its light together; the light also has its
    // own switch, so it stays dark when the root is first shown.
    at.SetActive(false);
    view.releaseButtons.push_back(parts);
  }
  return panel;
}

}  // namespace

// The subscription is kept in the app's services because a local one would be gone when this
// function returns. The handler holds the app by reference, so it relies on the app outliving the
// subscription.
void UseMatchDisplay(App& app) {
  struct Hook {
    Subscription loaded;
  };
  app.Services().Emplace<Hook>().loaded = app.Scenes().sceneLoaded.Subscribe([&app](Scene& scene) {
    if (scene.name() != "Maze") return;
    // The display comes first, so its panels exist by the time the link to the match is created.
    BuildGamePanels(app);
    App::BuildScope build(app);
    app.CreateGameObject("MatchDisplayLink").AddComponent<MatchDisplayLink>();
  });
}

void BuildGamePanels(App& app) {
  // Both scopes last until the end of the function, so everything below is created inside them.
  App::CurrentScope scope(app);
  App::BuildScope build(app);

  GameObject& canvas = UiFactory::CreateCanvas(app, "GameCanvas");
  auto& ui = canvas.AddComponent<UIManager>();
  ui.canvas = canvas.GetComponent<Canvas>();

  // The world markers lie under the display, over the world.
  GameObject& markers = UiFactory::Node(canvas, "WorldMarkers", Layout::Stretch());
  auto& markersController = markers.AddComponent<WorldMarkersController>();
  for (int i = 0; i < kWorldMarkers; ++i) {
    // The views are anchored to the lower left corner, so a marker's position counts from there.
    // Their icons take no raycasts, or a marker would catch clicks as it crosses the screen.
    GameObject& view = UiFactory::Node(markers, "Marker" + std::to_string(i), Layout::At({0, 0}, {0, 0}, {70, 70}));
    UiFactory::AddImage(view, "Icon", Layout::Stretch(), UiColors::Accent, "shape:diamond").SetRaycastTarget(false);
    markersController.AddMarkerView(view);
  }
  ui.worldMarkers = &markersController;

  GamePanel& game = UiFactory::AddPanel<GamePanel>(canvas, "GamePanel");
  // Build comes before the pieces below are read from the panel. Each of them is tested for null,
  // so a game panel without the flash, the respawn block or the kill counter just goes without the
  // matching component.
  game.Build();
  ui.gamePanel = &game;
  if (Image* flash = game.hitIndicator.Get()) flash->gameObject().AddComponent<OnScreenHitIndicator>();
  // The Dozivaduv's own pieces on the game panel: the respawn block and the kill counter.
  if (GameObject* block = game.dovedozozRespawnBlock.Get()) {
    auto& respawnBlock = block->AddComponent<DovedozozRespawnBlock>();
    respawnBlock._respawnButton = game.dovedozozRespawnButton;
    respawnBlock._respawnButtonFill = game.dovedozozRespawnFill;
    respawnBlock._timerText = game.dovedozozRespawnTimerText;
    respawnBlock._respawnStatusText = game.dovedozozRespawnStatusText;
  }
  if (GameObject* score = game.dovedozozScorePanel.Get()) {
    auto& kills = score->AddComponent<DovedozozScorePanel>();
    kills._text = game.dovedozozScoreText;
    // The number of kills needed is set before the first UpdateView, so the count opens at zero
    // with its target already in place.
    kills.DovedozozKillsRequired = PlayerManager::DovedozozKillsRequired;
    kills.UpdateView(0);
  }
  // What follows hangs on the game panel's object, so switching that off hides it too, whatever
  // its own active state. The world markers hang on the canvas and are not affected.
  GameObject& screens = game.gameObject();

  // The mini-map, upper left: a frame that clips, the map root inside it.
  GameObject& frame = UiFactory::Node(screens, "MiniMap", Layout::At({0, 1}, {170, -250}, {300, 300}));
  frame.AddComponent<Image>().SetColor({0, 0, 0, 0.55f});
  frame.AddComponent<RectMask>();
  // A root of zero size at the frame's lower left corner, so what is placed under it counts from
  // that corner. The frame does the clipping, which lets the root move without moving the visible
  // window.
  GameObject& mapRoot = UiFactory::Node(frame, "MapRoot", Layout::At({0, 0}, {0, 0}, {0, 0}));
  auto& miniMap = frame.AddComponent<MiniMap>();
  miniMap._mapFrame = &frame;
  miniMap._mapRoot = &mapRoot;
  ui.miniMap = &frame;

  // The interaction hint, above the action button.
  Text& interact = UiFactory::AddText(screens, "InteractText", Layout::At({0.5f, 0}, {0, 140}, {900, 60}), "", 34);
  interact.gameObject().SetActive(false);
  ui.interactText = &interact;

  GameObject& tasks = UiFactory::Node(screens, "TaskPanel", Layout::At({0, 1}, {170, -785}, {420, 144}));
  auto& taskPanel = tasks.AddComponent<TaskPanel>();
  taskPanel.Build();
  ui.taskPanel = &taskPanel;

  auto& scores = UiFactory::AddPanel<ScoreNotificationBlock>(screens, "ScoreNotificationBlock");
  {
    std::vector<Ref<Text>> slots;
    // The slots run downwards from the first: their heights are 120, 70, 20 and -30 around the
    // middle of the right edge. At 46 high and 50 apart they leave a gap of 4.
    for (int i = 0; i < kScoreSlots; ++i)
      slots.emplace_back(&UiFactory::AddText(scores.gameObject(), "Slot" + std::to_string(i),
                                             Layout::At({1, 0.5f}, {-250, 120 - 50.0f * i}, {420, 46}), "", 30,
                                             UiColors::Accent));
    scores.SetSlots(std::move(slots));
  }
  game.scoreNotificationBlock = &scores;

  GameObject& players = UiFactory::Node(screens, "PlayersPanel", Layout::At({0, 1}, {170, -555}, {320, 220}));
  auto& playersPanel = players.AddComponent<PlayersPanel>();
  players.AddComponent<Image>().SetColor({0, 0, 0, 0.35f});
  playersPanel.Build();
  game.playersPanel = &playersPanel;
  // Only humans see the list: it shows when the role is known (SetPlayerUI).
  players.SetActive(false);

  GameObject& progress =
      UiFactory::Node(screens, "AchievementsProgressPanel", Layout::At({1, 1}, {-150, -200}, {280, 220}));
  auto& progressPanel = progress.AddComponent<AchievementsProgressPanel>();
  progressPanel.Build();
  game.achievementsProgressPanel = &progressPanel;

  // This message and the kill message after it are 70 high and 80 apart, so both can be read at
  // once.
  game.liftPartNotification = &Timed<NotificationBlock>(screens, "LiftPartNotification",
                                                        Layout::At({0.5f, 1}, {0, -230}, {800, 70}), 3, "liftPartSet");
  game.dovedozozKillNotification = &Timed<NotificationBlock>(
      screens, "DovedozozKillNotification", Layout::At({0.5f, 1}, {0, -310}, {800, 70}), 3, "dovedozozKilledSomeone");
  // Messages near the lower edge share one column at heights 360, 440, 520 and 600. The step of 80
  // keeps them from covering each other when several show, the mask hint with its height of 80
  // included.
  game.carryRefusedPanel =
      &Timed<CarryRefusedPanel>(screens, "CarryRefusedPanel", Layout::At({0.5f, 0}, {0, 600}, {800, 70}), 3, "");
  game.needKeyPanel =
      &Timed<NeedKeyPanel>(screens, "NeedKeyPanel", Layout::At({0.5f, 0}, {0, 360}, {700, 70}), 2, "needKey");
  game.returnToLiftPanel = &Timed<ReturnToLiftPanel>(screens, "ReturnToLiftPanel",
                                                     Layout::At({0.5f, 0}, {0, 440}, {800, 70}), 4, "returnToLift");
  game.finalLiftPanel =
      &Timed<FinalLiftPanel>(screens, "FinalLiftPanel", Layout::At({0.5f, 1}, {0, -250}, {1000, 80}), 5, "");
  game.newAchievementPanel =
      &Timed<NewAchievementPanel>(screens, "NewAchievementPanel", Layout::At({0.5f, 1}, {0, -390}, {800, 110}), 4, "");

  game.maskTutorialPanel = &Timed<CommonTemporaryPanel>(
      screens, "MaskTutorialPanel", Layout::At({0.5f, 0}, {0, 520}, {900, 80}), 5, "maskTutorial", 30);

  auto& mark = UiFactory::AddPanel<MarkPanel>(screens, "MarkPanel");
  mark.Build();
  game.markPanel = &mark;
  auto& respawn = UiFactory::AddPanel<RespawnPanel>(screens, "RespawnPanel");
  respawn.Build();
  game.respawnPanel = &respawn;
  // Made before the menus, so a menu opened while the player is caged draws over the release
  // buttons.
  game.cagePanel = &CagePanelTree(app, screens);

  // Panels over the play come later: they draw on top and take the clicks.
  auto& tutorial = UiFactory::AddPanel<TutorialPanel>(screens, "TutorialPanel");
  tutorial._showTime = 20;
  tutorial.Build();
  game.tutorialPanel = &tutorial;
  auto& gameMenu = UiFactory::AddPanel<GameMenuPanel>(screens, "GameMenuPanel");
  gameMenu.Build();
  game.gameMenuPanel = &gameMenu;
  auto& settings = UiFactory::AddPanel<SettingsPanel>(screens, "SettingsPanel");
  settings.Build();
  // The settings keep a pointer to the menu, so the menu has to be built first; being the later
  // child, the settings also draw over it.
  settings.gameMenuPanel = &gameMenu;
  game.settingsPanel = &settings;
  auto& board = UiFactory::AddPanel<GameOverPanel>(screens, "GameOverPanel");
  board.Build();
  game.gameOverPanel = &board;
  auto& dovedozozBoard = UiFactory::AddPanel<GameOverDovedozozPanel>(screens, "GameOverDovedozozPanel");
  dovedozozBoard.Build();
  game.gameOverDovedozozPanel = &dovedozozBoard;
  auto& noPlayers = UiFactory::AddPanel<NoPlayersLeftPanel>(screens, "NoPlayersLeftPanel");
  noPlayers.Build();
  game.noPlayersLeftPanel = &noPlayers;
  auto& reward = UiFactory::AddPanel<GameRewardPanel>(screens, "GameRewardPanel");
  reward.Build();
  game.rewardPanel = &reward;
  auto& loading = UiFactory::AddPanel<LoadingPanel>(screens, "LoadingPanel");
  loading.Build();
  game.loadingPanel = &loading;
  // Runs after the last pointer of the game panel is assigned; any earlier and it would miss the
  // panels set after it.
  game.Wire();

  // The pointers read back from the game panel are used without a null test, which holds because
  // each was assigned above. The game panel itself is in the list, so nothing under it shows until
  // it is switched on. The task panel is not, so it appears together with the game panel.
  for (Panel* p : std::initializer_list<Panel*>{&scores,
                                                &progressPanel,
                                                game.liftPartNotification.Get(),
                                                game.dovedozozKillNotification.Get(),
                                                game.needKeyPanel.Get(),
                                                game.carryRefusedPanel.Get(),
                                                game.returnToLiftPanel.Get(),
                                                game.finalLiftPanel.Get(),
                                                game.newAchievementPanel.Get(),
                                                game.maskTutorialPanel.Get(),
                                                &mark,
                                                &respawn,
                                                game.cagePanel.Get(),
                                                &tutorial,
                                                &gameMenu,
                                                &settings,
                                                &board,
                                                &dovedozozBoard,
                                                &noPlayers,
                                                &reward,
                                                &loading,
                                                &game})
    p->gameObject().SetActive(false);
  // The score column and the player list are part of the play screen.
  scores.gameObject().SetActive(true);

  // Created only when the panels are built, wired and switched off, so the screens start from that
  // state.
  app.CreateGameObject("MatchScreenStart").AddComponent<MatchScreenStart>();
  // The desktop's mouse looks around unless one of these asks for a click.
  // The help at the start does not: the first seconds are for looking
  // around; Escape (or its timer) closes it.
  auto& pointer = app.CreateGameObject("MatchPointer").AddComponent<MatchPointer>();
  // A new panel that needs clicks has to be added here, as being on the canvas does not free the
  // mouse. The loading screen and the timed messages are left out, so they do not interrupt
  // looking around.
  for (Panel* p : std::initializer_list<Panel*>{&mark, &respawn, game.cagePanel.Get(), &gameMenu, &settings, &board,
                                                &dovedozozBoard, &noPlayers, &reward})
    pointer.pointerPanels.emplace_back(p);
  pointer.gameMenuPanel = &gameMenu;
  pointer.settingsPanel = &settings;
  pointer.escapeCloses.emplace_back(&tutorial);
}

}  // namespace doz
