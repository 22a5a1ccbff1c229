/*
 * Creates the map's image elements, then moves, reveals and removes them as the match goes on.
 * BuildMapImage makes the room and hallway views and then the player's mark; before it has run,
 * OnMapObjectVisited does nothing and UpdatePlayerPosition finds no mark to move. Both MapPosition
 * overloads give pixels in the map root's space, so shifting the root moves the whole map under
 * the window. Update steers the lift arrow from the player's mark and the lift room centre that
 * BuildMapImage stored.
 */
#include "maze/MiniMap.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/ui/RectTransform.h"

namespace doz {

namespace {
constexpr float kWorldCell = 4.0f;

RectTransform* RectOf(const Ref<GameObject>& go) { return go ? go->GetComponent<RectTransform>() : nullptr; }
}  // namespace

// Height is dropped and world z becomes map y. With 12 pixels per cell, world (10, 5, 6) gives 12
// * (2.5, 1.5) = (30, 18).
glm::vec2 MiniMap::MapPosition(Vec3 world) const {
  return static_cast<float>(_cellSizePix) * glm::vec2(world.x / kWorldCell, world.z / kWorldCell);
}

glm::vec2 MiniMap::MapPosition(Int2 cell) const {
  return static_cast<float>(_cellSizePix) * glm::vec2(static_cast<float>(cell.x), static_cast<float>(cell.y));
}

GameObject& MiniMap::Element(const std::string& name, glm::vec2 position, glm::vec2 cells, Color color,
                             const std::string& picture, bool centred) {
  App& a = app();
  GameObject& go = a.CreateGameObject(name);
  if (GameObject* root = _mapRoot.Get()) go.transform().SetParent(&root->transform(), false);
  auto& rect = go.AddComponent<RectTransform>();
  rect.SetAnchors({0, 0});
  // Marks that turn need the centred pivot: they rotate about their middle, and position then
  // names that middle.
  rect.SetPivot(centred ? glm::vec2(0.5f) : glm::vec2(0));
  rect.SetSizeDelta(static_cast<float>(_cellSizePix) * cells);
  rect.SetAnchoredPosition(position);
  auto& img = go.AddComponent<Image>();
  img.SetColor(color);
  img.SetSprite(picture);
  img.SetRaycastTarget(false);
  return go;
}

void MiniMap::BuildMapImage(const std::vector<Int2>& hallways, const std::vector<MiniMapRoom>& rooms, Int2 mazeSize) {
  // An unset std::function throws when called, so it is tested first.
  bool seeAll = isLocalDovedozoz && isLocalDovedozoz();
  if (RectTransform* root = RectOf(_mapRoot)) {
    root->SetAnchors({0, 0});
    root->SetPivot({0, 0});
    root->SetSizeDelta(static_cast<float>(_cellSizePix) * glm::vec2(mazeSize.x, mazeSize.y));
  }
  for (const MiniMapRoom& room : rooms) {
    Color tint = _roomColor;
    if (room.isVisited) {
      // The start room, known before the map: the lift's room.
      tint = _liftRoomColor;
      // The guide's target is the room's centre: cell (2, 3) with size (3, 2) gives 12 * (3.5, 4)
      // = (42, 48).
      _liftRoomPixPosition = static_cast<float>(_cellSizePix) * (glm::vec2(room.cellLocation.x, room.cellLocation.y) +
                                                                 glm::vec2(room.size.x, room.size.y) / 2.0f);
    }
    GameObject& view = Element(fmt::format("img_{0}x{1}", room.cellLocation.x, room.cellLocation.y),
                               MapPosition(room.cellLocation), glm::vec2(room.size.x, room.size.y), tint, "");
    view.SetActive(room.isVisited);
    // First place among the siblings, so rooms and cells come before the marks in child order.
    view.transform().SetSiblingIndex(0);
    _mazeViews.push_back({PositionToId(room.cellLocation), &view});
  }
  for (Int2 cell : hallways) {
    GameObject& view =
        Element(fmt::format("img_{0}x{1}", cell.x, cell.y), MapPosition(cell), {1, 1}, _hallwayColor, "");
    view.SetActive(seeAll);
    view.transform().SetSiblingIndex(0);
    _mazeViews.push_back({PositionToId(cell), &view});
  }
  _playerView = &Element("img_Player", {0, 0}, {1.3f, 1.3f}, _playerColor, _playerIcon, true);
  // Set before the callbacks below, because OnMapObjectVisited ignores calls while it is false and
  // a callback reporting its room there would be lost.
  IsMapReady = true;
  if (seeAll)
    for (const MiniMapRoom& room : rooms)
      if (room.setRoomVisited) room.setRoomVisited();
}

void MiniMap::OnMapObjectVisited(Int2 position) {
  if (!IsMapReady) return;
  // Cell (3, 7) gives 307. A room answers only to the cellLocation it was registered with, not to
  // its other cells.
  int32_t id = PositionToId(position);
  for (MapView& v : _mazeViews)
    if (v.Id == id) {
      if (GameObject* g = v.View.Get()) g->SetActive(true);
      return;
    }
}

void MiniMap::ShowDoorView(Vec3 worldPosition, bool vertical) {
  Vec3 at = worldPosition + (vertical ? Vec3(1, 0, 0) : Vec3(0, 2, 0));
  GameObject& door =
      Element("img_Door", MapPosition(at), vertical ? glm::vec2(0.5f, 1) : glm::vec2(1, 0.5f), _doorColor, "");
  _mazeViews.push_back({-1, &door});
  // An index far above the number of children asks for the last place, after the door just added.
  if (GameObject* p = _playerView.Get()) p->transform().SetSiblingIndex(1 << 30);
}

void MiniMap::ShowLiftView(Vec3 worldPosition) {
  Element("img_Lift", MapPosition(worldPosition), {2, 2}, _liftColor, _liftIcon);
  if (GameObject* p = _playerView.Get()) p->transform().SetSiblingIndex(1 << 30);
}

void MiniMap::UpdatePlayerPosition(Vec3 position, Quat rotation) {
  GameObject* mark = _playerView.Get();
  if (!mark) return;
  auto* rect = mark->GetComponent<RectTransform>();
  glm::vec2 at = MapPosition(position);
  rect->SetAnchoredPosition(at);
  float yaw = Rotation::EulerAngles(rotation).y;
  // Heading grows clockwise seen from above, while a turn about the map's z axis grows
  // counter-clockwise, hence the minus sign.
  mark->transform().SetLocalEulerAngles({0, 0, -yaw});
  RectTransform* root = RectOf(_mapRoot);
  RectTransform* frame = RectOf(_mapFrame);
  // Moves the map against the player so that his point lands on the window's centre: in a 200 x
  // 200 frame with at = (30, 18) the root goes to (70, 82).
  if (root && frame) root->SetAnchoredPosition(frame->rect().size() / 2.0f - at);
}

void MiniMap::UpdateOtherPlayerPosition(PlayerId playerId, Vec3 position) {
  for (MapView& v : _otherPlayerViews)
    if (v.Id == playerId) {
      if (GameObject* g = v.View.Get()) g->GetComponent<RectTransform>()->SetAnchoredPosition(MapPosition(position));
      return;
    }
  // The first report for an id creates its mark; later ones take the loop above and only move it.
  GameObject& view = Element(fmt::format("img_Player_{0}", playerId), MapPosition(position), {1, 1}, _otherPlayerColor,
                             _otherPlayerIcon);
  _otherPlayerViews.push_back({playerId, &view});
}

void MiniMap::RemoveFirst(std::vector<MapView>& views, int32_t id, App& app) {
  for (auto it = views.begin(); it != views.end(); ++it)
    if (it->Id == id) {
      if (GameObject* g = it->View.Get()) app.Destroy(*g);
      // Erasing invalidates the iterator, so the loop must end here. The entry goes even if its
      // object is already gone.
      views.erase(it);
      return;
    }
}

void MiniMap::RemoveOtherPlayerView(PlayerId playerId) { RemoveFirst(_otherPlayerViews, playerId, app()); }

void MiniMap::UpdateItemPosition(int32_t itemId, Vec3 worldPosition) {
  for (MapView& v : _itemViews)
    if (v.Id == itemId) {
      if (GameObject* g = v.View.Get())
        g->GetComponent<RectTransform>()->SetAnchoredPosition(MapPosition(worldPosition));
      return;
    }
  GameObject& view =
      Element(fmt::format("img_Item_{0}", itemId), MapPosition(worldPosition), {2, 2}, _itemColor, _itemIcon);
  view.transform().SetSiblingIndex(1 << 30);
  _itemViews.push_back({itemId, &view});
}

void MiniMap::RemoveItemView(int32_t itemId) { RemoveFirst(_itemViews, itemId, app()); }

void MiniMap::ShowPrisonerView(PlayerId playerId, Vec3 cagePosition) {
  // One mark per call: a prisoner is shown once per capture.
  GameObject& view = Element(fmt::format("img_Prisoner_{0}", playerId), MapPosition(cagePosition), {2, 2},
                             _prisonerColor, _prisonerIcon);
  _prisonerViews.push_back({playerId, &view});
}

void MiniMap::RemovePrisonerView(PlayerId playerId) { RemoveFirst(_prisonerViews, playerId, app()); }

void MiniMap::ShowLiftGuide(bool show) {
  _isGuideActive = show;
  if (show) {
    // The arrow is created on first use and kept; hiding only deactivates it, so showing it again
    // reuses the same object and image.
    if (!_liftGuide) {
      GameObject& guide = Element("img_Guide", {0, 0}, {2, 2}, _liftRoomColor, _liftGuideArrowIcon, true);
      _liftGuide = &guide;
      _guideImage = guide.GetComponent<Image>();
    }
    _liftGuide->SetActive(true);
  } else if (GameObject* g = _liftGuide.Get()) {
    g->SetActive(false);
  }
}

void MiniMap::Update() {
  if (!_isGuideActive) return;
  GameObject* mark = _playerView.Get();
  GameObject* guide = _liftGuide.Get();
  Image* image = _guideImage.Get();
  if (!mark || !guide || !image) return;
  glm::vec2 from = mark->GetComponent<RectTransform>()->anchoredPosition();
  glm::vec2 toLift = _liftRoomPixPosition - from;
  float d = glm::length(toLift);
  // Near the lift room only the image is switched off, so the object's active state stays with
  // ShowLiftGuide. The return also keeps a zero distance from the division below, as long as the
  // radius is positive.
  if (d < static_cast<float>(_borderPixRadius)) {
    image->SetEnabled(false);
    return;
  }
  image->SetEnabled(true);
  glm::vec2 dir = toLift / d;
  // From (30, 18) to a lift room at (330, 418), d is 500 and dir (0.6, 0.8); a radius of 110 puts
  // the arrow at (96, 106), turned by about -37 degrees.
  guide->GetComponent<RectTransform>()->SetAnchoredPosition(from + dir * static_cast<float>(_borderPixRadius));
  // Signed angle from straight up to the direction, about the map's normal.
  float angle = glm::degrees(std::atan2(-dir.x, dir.y));
  guide->transform().SetLocalEulerAngles({0, 0, angle});
}

}  // namespace doz
