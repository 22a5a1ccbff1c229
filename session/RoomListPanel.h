#pragma once
// The list of open public rooms, fewest players first: pick one and join it,
// or create a public room when there is none.
#include <optional>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/Widgets.h"
#include "session/JoinFlow.h"
#include "session/NetPlayer.h"
#include "ui/Panel.h"

namespace doz {

class GameObject;
class RoomListPanel;

// One row of the list.
class RoomListView : public Component {
 public:
  Ref<Text> _roomNameText;
  Ref<Text> _playersCountText;
  Ref<Image> _backgroundImage;
  Color _selectedColor{1.0f, 0.85f, 0.3f, 1.0f};
  Ref<Button> _btn;
  Ref<RoomListPanel> _rootPanel;

  // The room name up to its last "_" (the whole name without one).
  static std::string DisplayName(const std::string& roomName);

  void SetRoom(const RoomListing& room);
  void SetSelected(bool selected);
  const RoomListing& RoomInfo() const { return _roomInfo; }

 private:
  bool _isDefaultColorSet = false;
  Color _defaultColor{1, 1, 1, 1};
  RoomListing _roomInfo;
};

class RoomListPanel : public Panel {
 public:
  explicit RoomListPanel(int rows = 5) : _rowCount(rows) {}

  void Build();
  void Show() override;
  void Hide() override;
  void Refresh() override;

  void Select(RoomListView& row);
  void OnConnectClicked();
  void OnCreateClicked();
  void OnBackClicked();

 private:
  void SetConnectUsable(bool usable);
  void OnJoined();

  int _rowCount;
  Ref<Button> _connectButton;
  Ref<Image> _connectButtonBackgroundImage;
  Ref<Button> _createButton;
  Ref<Text> _noRoomsText;
  std::vector<Ref<RoomListView>> _roomViews;
  std::optional<RoomListing> _selectedRoom;
  Subscription _listUpdated;
  JoinFlow _join;
};

}  // namespace doz
