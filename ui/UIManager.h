#pragma once
// The scene's screen holder: the main canvas and, in the menu scene, the
// registry of the menu's panels, in the match scene the in-match display. One per scene, the class-wide Instance.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Canvas;
class GameObject;
class GamePanel;
class MenuPanel;
class TaskPanel;
class Text;
class WorldMarkersController;

class UIManager : public Component {
 public:
  static UIManager* Instance();

  Ref<Canvas> canvas;
  Ref<MenuPanel> menuPanel;
  // The match scene's.
  Ref<GamePanel> gamePanel;
  Ref<GameObject> miniMap;
  Ref<WorldMarkersController> worldMarkers;
  Ref<Text> interactText;
  Ref<TaskPanel> taskPanel;

  void ShowInteractText(const std::string& text);
  void HideInteractText();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace doz
