/*
 * Shows open rooms in a fixed set of rows made once by Build, and lets the player join the picked
 * one or, when the list is empty, press the create button instead. While the panel is shown, a
 * list update runs Refresh, which clears the rows and the choice and fills the rows again from the
 * network manager. Select keeps a copy of the clicked row's listing, and OnConnectClicked joins by
 * the name in that copy. Both buttons end in OnJoined on success, which hides this panel and opens
 * the lobby.
 */
#include "session/RoomListPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "session/NetworkManager.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

std::string RoomListView::DisplayName(const std::string& roomName) {
  // Searching from the end keeps earlier underscores: "my_room_42" gives "my_room", and "_42"
  // gives an empty text.
  size_t cut = roomName.rfind('_');
  return cut == std::string::npos ? roomName : roomName.substr(0, cut);
}

void RoomListView::SetRoom(const RoomListing& room) {
  _roomInfo = room;
  if (Text* t = _roomNameText.Get()) t->SetText(DisplayName(room.name));
  if (Text* t = _playersCountText.Get()) t->SetText(fmt::format("{}/{}", room.playerCount, room.maxPlayers));
}

void RoomListView::SetSelected(bool selected) {
  Image* bg = _backgroundImage.Get();
  if (!bg) return;
  // The row's own color is read once, before the first repaint. Reading it again later could pick
  // up the selection color, and the row would then never look unselected.
  if (!_isDefaultColorSet) {
    _defaultColor = bg->color();
    _isDefaultColorSet = true;
  }
  bg->SetColor(selected ? _selectedColor : _defaultColor);
}

void RoomListPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(40, 80), "roomList", 52);
  _roomViews.clear();
  for (int i = 0; i < _rowCount; ++i) {
    // Rows step down by 110, so the default five run from y 280 to -160.
    Button& btn = UiFactory::AddButton(root, "Room" + std::to_string(i),
                                       Layout::Center(0, 280 - 110.0f * static_cast<float>(i), 1100, 96), "", nullptr,
                                       UiColors::Frame);
    auto& view = btn.gameObject().AddComponent<RoomListView>();
    view._btn = &btn;
    view._backgroundImage = btn.GetComponent<Image>();
    view._roomNameText =
        &UiFactory::AddText(btn.gameObject(), "RoomNameText", Layout::At({0, 0.5f}, {24, 0}, {800, 80}), "", 32);
    view._playersCountText =
        &UiFactory::AddText(btn.gameObject(), "PlayersCountText", Layout::At({1, 0.5f}, {-24, 0}, {160, 80}), "", 32);
    view._rootPanel = this;
    RoomListView* v = &view;
    // The handler needs the row's view, which is added to the finished button, so the button is
    // made without a handler and gets it here.
    UiFactory::SetOnClick(btn, [this, v] { Select(*v); });
    btn.gameObject().SetActive(false);
    _roomViews.push_back(&view);
  }
  _noRoomsText = &UiFactory::AddLocalizedText(root, "NoRoomsText", Layout::Center(0, 100, 1000, 80), "noRooms", 36,
                                              UiColors::Muted);
  _connectButton = &UiFactory::AddButton(
      root, "ConnectButton", Layout::At({1, 0}, {-40, 40}, {400, 100}), "connect", [this] { OnConnectClicked(); },
      UiColors::Accent);
  _connectButtonBackgroundImage = _connectButton->GetComponent<Image>();
  // Takes the same rectangle as the connect button; Refresh shows one of the two, depending on
  // whether there are rooms.
  _createButton = &UiFactory::AddButton(
      root, "CreateButton", Layout::At({1, 0}, {-40, 40}, {400, 100}), "createGame", [this] { OnCreateClicked(); },
      UiColors::Good);
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back",
                       [this] { OnBackClicked(); });
}

void RoomListPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  _listUpdated = NetworkManager::RoomListUpdatedEvent().Subscribe([this] { Refresh(); });
  Refresh();
}

void RoomListPanel::Hide() {
  // Without this a hidden panel would go on refilling itself on list updates.
  _listUpdated.Reset();
  Panel::Hide();
}

void RoomListPanel::SetConnectUsable(bool usable) {
  if (Button* b = _connectButton.Get()) b->SetInteractable(usable);
  if (Image* bg = _connectButtonBackgroundImage.Get()) {
    Color c = bg->color();
    // Only the alpha changes, so the button keeps its color and fades to a tenth when it cannot be
    // used.
    c.a = usable ? 1.0f : 0.1f;
    bg->SetColor(c);
  }
}

void RoomListPanel::Refresh() {
  for (auto& v : _roomViews)
    if (RoomListView* view = v.Get()) {
      // Rows are reused for whatever room comes next, so the highlight must go before the refill.
      // The choice goes with it, even if the chosen room is still in the new list.
      view->SetSelected(false);
      view->gameObject().SetActive(false);
    }
  _selectedRoom.reset();
  SetConnectUsable(false);
  NetworkManager* network = app().GetInstance<NetworkManager>();
  std::vector<RoomListing> rooms = network ? network->GetAvailableRoomList() : std::vector<RoomListing>{};
  bool none = rooms.empty();
  if (Text* t = _noRoomsText.Get()) t->gameObject().SetActive(none);
  if (Button* b = _createButton.Get()) b->gameObject().SetActive(none);
  if (Button* b = _connectButton.Get()) b->gameObject().SetActive(!none);
  // Stops at the shorter of the two lists: seven rooms on five rows show the first five, and with
  // two rooms the other three rows stay hidden from the pass above.
  for (size_t i = 0; i < rooms.size() && i < _roomViews.size(); ++i)
    if (RoomListView* view = _roomViews[i].Get()) {
      view->gameObject().SetActive(true);
      view->SetRoom(rooms[i]);
    }
}

void RoomListPanel::Select(RoomListView& row) {
  // Rows are compared by address, so the clicked one is lit and the others return to their own
  // color.
  for (auto& v : _roomViews)
    if (RoomListView* view = v.Get()) view->SetSelected(view == &row);
  // Stored as a copy, so refilling the row cannot change what the connect button joins.
  _selectedRoom = row.RoomInfo();
  SetConnectUsable(true);
}

void RoomListPanel::OnJoined() {
  Hide();
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->lobbyPanel);
}

void RoomListPanel::OnConnectClicked() {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!network || !_selectedRoom) return;
  _join.Begin(
      app(), JoinFlow::Success::JoinRoom, JoinFlow::Fail::JoinFailed,
      [network, name = _selectedRoom->name] { network->JoinListedRoom(name); }, [this] { OnJoined(); }, nullptr);
}

void RoomListPanel::OnCreateClicked() {
  NetworkManager* network = app().GetInstance<NetworkManager>();
  if (!network) return;
  // Sends a random-join request, so the failure to wait for is the random-join one, unlike in
  // OnConnectClicked.
  _join.Begin(
      app(), JoinFlow::Success::JoinRoom, JoinFlow::Fail::JoinRandomFailed, [network] { network->JoinRandomRoom(); },
      [this] { OnJoined(); }, nullptr);
}

void RoomListPanel::OnBackClicked() {
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
  Hide();
}

}  // namespace doz
