#pragma once
// The match display's map. A human uncovers it by walking: the start room is
// known from the beginning, every other room and hallway cell shows once the
// local player first enters it, door marks come with their rooms. The
// Dozivaduv sees it all from the start. On top: the local player (kept in the
// middle of the window and turned with his heading), the others, the lift,
// caged players, lift parts, and while a part is carried an arrow at the rim
// pointing to the lift room.
//
// Elements are image widgets under the map root, pivot and anchors at the
// lower left, one grid cell = _cellSizePix pixels; a world position maps to
// _cellSizePix * (x / 4, z / 4). Maze element ids are x * 100 + y of their
// lowest cell (unique while the maze has at most 100 rows); door marks are -1.
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "engine/ui/Widgets.h"

namespace doz {

class RectTransform;

struct MapView {
  int32_t Id = 0;
  Ref<GameObject> View;
};

// One room object as the map needs it: where it lies, whether the local
// player has found it, and how to mark it found (which also shows its doors).
struct MiniMapRoom {
  Int2 cellLocation{0, 0};
  Int2 size{1, 1};
  bool isVisited = false;
  std::function<void()> setRoomVisited;
};

class MiniMap : public Component {
 public:
  // --- configuration ---
  int32_t _cellSizePix = 12;
  int32_t _borderPixRadius = 110;
  Ref<GameObject> _mapRoot;
  Ref<GameObject> _mapFrame;
  std::string _playerIcon = "shape:triangle";
  std::string _otherPlayerIcon = "shape:circle";
  std::string _liftIcon = "shape:square";
  std::string _prisonerIcon = "shape:cross";
  std::string _itemIcon = "shape:box";
  std::string _liftGuideArrowIcon = "shape:arrow";
  Color _roomColor{0.45f, 0.45f, 0.5f, 1};
  Color _hallwayColor{0.3f, 0.3f, 0.34f, 1};
  Color _doorColor{0.75f, 0.55f, 0.3f, 1};
  Color _playerColor{0.2f, 0.8f, 0.3f, 1};
  Color _otherPlayerColor{0.3f, 0.6f, 1.0f, 1};
  Color _prisonerColor{0.95f, 0.3f, 0.3f, 1};
  Color _liftColor{1.0f, 0.85f, 0.3f, 1};
  Color _liftRoomColor{0.55f, 0.5f, 0.3f, 1};
  Color _itemColor{0.9f, 0.6f, 0.1f, 1};
  // True when the local player plays the Dozivaduv (the roster knows).
  std::function<bool()> isLocalDovedozoz;

  bool IsMapReady = false;

  static int32_t PositionToId(Int2 cell) { return cell.x * 100 + cell.y; }
  glm::vec2 MapPosition(Vec3 world) const;
  glm::vec2 MapPosition(Int2 cell) const;

  // --- the map's operations ---
  void BuildMapImage(const std::vector<Int2>& hallways, const std::vector<MiniMapRoom>& rooms, Int2 mazeSize);
  void OnMapObjectVisited(Int2 position);
  void ShowDoorView(Vec3 worldPosition, bool vertical);
  void ShowLiftView(Vec3 worldPosition);
  void UpdatePlayerPosition(Vec3 position, Quat rotation);
  void UpdateOtherPlayerPosition(PlayerId playerId, Vec3 position);
  void RemoveOtherPlayerView(PlayerId playerId);
  void UpdateItemPosition(int32_t itemId, Vec3 worldPosition);
  void RemoveItemView(int32_t itemId);
  void ShowPrisonerView(PlayerId playerId, Vec3 cagePosition);
  void RemovePrisonerView(PlayerId playerId);
  void ShowLiftGuide(bool show);

  void Update() override;

  // --- what is on the map (tests, the display) ---
  const std::vector<MapView>& MazeViews() const { return _mazeViews; }
  const std::vector<MapView>& OtherPlayerViews() const { return _otherPlayerViews; }
  const std::vector<MapView>& PrisonerViews() const { return _prisonerViews; }
  const std::vector<MapView>& ItemViews() const { return _itemViews; }
  GameObject* PlayerView() const { return _playerView.Get(); }
  GameObject* LiftGuide() const { return _liftGuide.Get(); }
  glm::vec2 LiftRoomPixPosition() const { return _liftRoomPixPosition; }

 private:
  // An element under the map root: lower-left pivot unless centred, size in cells.
  GameObject& Element(const std::string& name, glm::vec2 position, glm::vec2 cells, Color color,
                      const std::string& picture, bool centred = false);
  static void RemoveFirst(std::vector<MapView>& views, int32_t id, App& app);

  std::vector<MapView> _mazeViews, _otherPlayerViews, _prisonerViews, _itemViews;
  Ref<GameObject> _playerView;
  glm::vec2 _liftRoomPixPosition{0};
  Ref<GameObject> _liftGuide;
  Ref<Image> _guideImage;
  bool _isGuideActive = false;
};

}  // namespace doz
