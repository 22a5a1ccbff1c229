/*
 * Turns a Message into wire bytes and back. Encode writes the kind byte and runs Fields with a
 * WriteIo; Decode checks the size and the kind, then runs the same Fields with a ReadIo, so one
 * switch sets the layout for both directions. Errors on reading gather in the ByteReader: the walk
 * does not stop at one, and Decode asks for the reader's state once it is over.
 */
#include "rooms/Protocol.h"

#include <fmt/format.h>

namespace rooms {

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// kind without a name; a value outside the enum ends at "?".
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Hello: return "Hello";
    case Kind::JoinLobby: return "JoinLobby";
    case Kind::LeaveLobby: return "LeaveLobby";
    case Kind::CreateRoom: return "CreateRoom";
    case Kind::JoinRoom: return "JoinRoom";
    case Kind::JoinRandom: return "JoinRandom";
    case Kind::LeaveRoom: return "LeaveRoom";
    case Kind::SetRoomFlags: return "SetRoomFlags";
    case Kind::SetProperties: return "SetProperties";
    case Kind::SetNickname: return "SetNickname";
    case Kind::Instantiate: return "Instantiate";
    case Kind::Destroy: return "Destroy";
    case Kind::Rpc: return "Rpc";
    case Kind::State: return "State";
    case Kind::LoadScene: return "LoadScene";
    case Kind::Bye: return "Bye";
    case Kind::Voice: return "Voice";
    case Kind::Rejoin: return "Rejoin";
    case Kind::Welcome: return "Welcome";
    case Kind::Refused: return "Refused";
    case Kind::LobbyEntered: return "LobbyEntered";
    case Kind::LobbyLeft: return "LobbyLeft";
    case Kind::RoomList: return "RoomList";
    case Kind::RoomCreated: return "RoomCreated";
    case Kind::RoomJoined: return "RoomJoined";
    case Kind::JoinFailed: return "JoinFailed";
    case Kind::RandomJoinFailed: return "RandomJoinFailed";
    case Kind::CreateFailed: return "CreateFailed";
    case Kind::RoomLeft: return "RoomLeft";
    case Kind::PlayerEntered: return "PlayerEntered";
    case Kind::PlayerLeft: return "PlayerLeft";
    case Kind::MasterChanged: return "MasterChanged";
    case Kind::PlayerProperties: return "PlayerProperties";
    case Kind::RoomFlags: return "RoomFlags";
    case Kind::ErrorInfo: return "ErrorInfo";
    case Kind::Redirect: return "Redirect";
    case Kind::RejoinToken: return "RejoinToken";
    case Kind::PlayerReconnecting: return "PlayerReconnecting";
    case Kind::PlayerReturned: return "PlayerReturned";
    case Kind::RejoinFailed: return "RejoinFailed";
  }
  return "?";
}

// The two ranges follow the enum's numbering, 1 to 18 for operations and 64 to 85 for notices. A
// kind added past either end must widen its range here, or Decode refuses it as unknown.
bool IsKnownKind(uint8_t k) { return (k >= 1 && k <= 18) || (k >= 64 && k <= 85); }

namespace {

// One description of every message's layout serves both directions: the
// writer and the reader below walk the same fields in the same order.
struct WriteIo {
  ByteWriter& w;
  void U8(uint8_t& v) { w.U8(v); }
  void I16(int16_t& v) { w.I16(v); }
  void I32(int32_t& v) { w.I32(v); }
  void F32(float& v) { w.F32(v); }
  void Bool(bool& v) { w.Bool(v); }
  void Str(std::string& v) { w.Str(v); }
  void Blob(Bytes& v) { w.Blob(v); }
  void Count(uint32_t& n, size_t, const char*, size_t) { w.U32(n); }
  void Values(std::vector<Value>& v, size_t) { WriteValues(w, v); }
  void Props(PropertyTable& props) {
    w.U32(static_cast<uint32_t>(props.size()));
    for (auto& [k, v] : props) {
      w.Str(k);
      WriteValue(w, v);
    }
  }
  // Checks made inside Fields bind only the reading side: a message that breaks one is still
  // written and is left for the receiver's Decode to refuse.
  void Fail(const std::string&) {}
};

struct ReadIo {
  ByteReader& r;
  void U8(uint8_t& v) { v = r.U8(); }
  void I16(int16_t& v) { v = r.I16(); }
  void I32(int32_t& v) { v = r.I32(); }
  void F32(float& v) { v = r.F32(); }
  void Bool(bool& v) { v = r.Bool(); }
  void Str(std::string& v) { r.StrInto(v); }
  void Blob(Bytes& v) { r.BlobInto(v); }
  void Count(uint32_t& n, size_t max, const char* what, size_t minItemBytes) { n = r.Count(max, what, minItemBytes); }
  void Values(std::vector<Value>& v, size_t max) { ReadValues(r, max, v); }
  void Props(PropertyTable& props) {
    // The table may hold entries of the message decoded before into the same object, and the loop
    // only adds.
    props.clear();
    uint32_t n = r.Count(r.limits().maxProperties, "property", 5);
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
      std::string key = r.Str();
      Value v = ReadValue(r);
      // Checked again so that an entry cut short is not stored; of two entries with the same key,
      // the later one stands.
      if (r.Ok()) props[std::move(key)] = std::move(v);
    }
  }
  void Fail(const std::string& why) {
    if (r.Ok()) r.Fail(why);
  }
};

template <class Io>
void Options(Io& io, RoomOptions& o) {
  io.U8(o.maxPlayers);
  // The flags are packed for the writer and unpacked again for both: WriteIo leaves f alone, so
  // the fields get their own values back, while ReadIo replaces f with the byte read. Visible and
  // cleanupCacheOnLeave alone give 1 + 4 = 5; bits above 8 are ignored on reading.
  uint8_t f = static_cast<uint8_t>((o.isVisible ? 1 : 0) | (o.isOpen ? 2 : 0) | (o.cleanupCacheOnLeave ? 4 : 0) |
                                   (o.broadcastPropsChangeToAll ? 8 : 0));
  io.U8(f);
  o.isVisible = f & 1;
  o.isOpen = f & 2;
  o.cleanupCacheOnLeave = f & 4;
  o.broadcastPropsChangeToAll = f & 8;
}

template <class Io>
void Player(Io& io, PlayerRecord& p) {
  io.I32(p.id);
  io.Str(p.nickname);
  io.Props(p.properties);
  io.Bool(p.reconnecting);
}

template <class Io>
void Listing(Io& io, RoomListing& l) {
  io.Str(l.name);
  io.I32(l.playerCount);
  io.I32(l.maxPlayers);
  // The bits are not in the order of Options: here 1 is open and 2 is visible, there 1 is visible
  // and 2 is open.
  uint8_t f = static_cast<uint8_t>((l.isOpen ? 1 : 0) | (l.isVisible ? 2 : 0) | (l.removedFromList ? 4 : 0));
  io.U8(f);
  l.isOpen = f & 1;
  l.isVisible = f & 2;
  l.removedFromList = f & 4;
  io.Props(l.properties);
}

template <class Io, class T, class F>
void List(Io& io, std::vector<T>& items, size_t max, const char* what, size_t minItemBytes, F each) {
  // n starts as the present size. Writing leaves it so, and the resize changes nothing; reading
  // replaces it with the count from the wire, and the resize makes room for that many items. Items
  // kept from an earlier decode are overwritten in place.
  uint32_t n = static_cast<uint32_t>(items.size());
  io.Count(n, max, what, minItemBytes);
  items.resize(n);
  for (T& item : items) each(io, item);
}

// The order of the calls in a case is the wire layout, so moving, adding or dropping one breaks
// peers built with the old order. Fields a kind does not name are left untouched: after decoding
// into a reused Message they still hold what an earlier one put there.
template <class Io>
void Fields(Io& io, Message& m, const Limits& limits) {
  switch (m.kind) {
    case Kind::Hello:
      io.I16(m.code);
      io.Str(m.name);
      io.Str(m.text);
      io.Blob(m.payload);
      break;
    case Kind::JoinLobby:
    case Kind::LeaveLobby:
    case Kind::LeaveRoom:
    case Kind::Bye:
    case Kind::LobbyEntered:
    case Kind::LobbyLeft:
    case Kind::RoomLeft: break;
    case Kind::CreateRoom:
      io.Str(m.name);
      Options(io, m.options);
      io.Str(m.text);
      io.Props(m.properties);
      io.Props(m.roomProperties);
      io.Blob(m.payload);
      break;
    case Kind::JoinRandom:
      io.Str(m.text);
      io.Props(m.properties);
      io.Props(m.roomProperties);
      io.I16(m.code);  // what the room's capacity must be; 0: any
      io.Str(m.name);
      io.Blob(m.payload);
      break;
    case Kind::JoinRoom:
      io.Str(m.name);
      io.Str(m.text);
      io.Props(m.properties);
      io.Blob(m.payload);
      break;
    case Kind::SetRoomFlags:
    case Kind::RoomFlags:
      io.I32(m.playerId);
      Options(io, m.options);
      break;
    case Kind::SetProperties: io.Props(m.properties); break;
    case Kind::SetNickname:
    case Kind::ErrorInfo: io.Str(m.text); break;
    case Kind::Instantiate:
      io.I32(m.sender);
      io.I32(m.viewId);
      io.I32(m.playerId);
      io.Bool(m.flag);
      io.Str(m.name);
      for (float& f : m.position) io.F32(f);
      for (float& f : m.rotation) io.F32(f);
      io.Values(m.args, limits.maxArguments);
      break;
    case Kind::Destroy:
      io.I32(m.sender);
      io.I32(m.viewId);
      break;
    case Kind::Rpc: {
      io.I32(m.sender);
      io.I32(m.viewId);
      // The enum travels through a byte because U8 needs a reference to one. Values from 7 up make
      // the decode fail; the cast below still runs, but Decode then returns the failure.
      uint8_t t = static_cast<uint8_t>(m.target);
      io.U8(t);
      if (t >= kTargetCount) io.Fail(fmt::format("unknown call target {}", t));
      m.target = static_cast<Target>(t);
      io.I32(m.playerId);
      io.Str(m.name);
      io.Values(m.args, limits.maxArguments);
      break;
    }
    case Kind::State:
      io.I32(m.sender);
      io.I32(m.viewId);
      io.Blob(m.payload);
      break;
    case Kind::LoadScene:
      io.I32(m.sender);
      io.Str(m.name);
      break;
    case Kind::Voice:
      io.I32(m.sender);
      io.Blob(m.payload);
      if (m.payload.size() > limits.maxVoiceBytes)
        io.Fail(
            fmt::format("a voice packet of {} bytes is over the bound of {}", m.payload.size(), limits.maxVoiceBytes));
      break;
    case Kind::Welcome:
      io.I16(m.code);
      io.Str(m.text);
      io.Str(m.name);
      io.Blob(m.payload);  // the key this node's redirect tickets are bound to
      break;
    case Kind::Rejoin:
    case Kind::RejoinToken:
      io.Str(m.name);
      io.I32(m.playerId);
      // Rejoin: 1 when the client kept the room (it is sent what it missed), 0
      // when it holds nothing (all of it); RejoinToken: the seconds a seat is held.
      io.I16(m.code);
      io.Blob(m.payload);
      break;
    case Kind::PlayerReconnecting:
    case Kind::PlayerReturned: io.I32(m.playerId); break;
    case Kind::RejoinFailed:
      io.I16(m.code);
      io.Str(m.text);
      break;
    case Kind::Redirect:
      io.I16(m.code);  // the operation to repeat there: CreateRoom, JoinRoom, JoinRandom or Rejoin
      io.Str(m.name);
      io.Str(m.text);
      io.Blob(m.payload);
      break;
    case Kind::Refused:
    case Kind::JoinFailed:
    case Kind::RandomJoinFailed:
    case Kind::CreateFailed:
      io.I16(m.code);
      io.Str(m.text);
      break;
    case Kind::RoomList:
      // 17 is the smallest listing: 4 bytes for an empty name's length, 4 and 4 for the counts, 1
      // for the flags and 4 for an empty property table.
      List(io, m.rooms, limits.maxRoomListEntries, "room list entry", 17, [](Io& i, RoomListing& l) { Listing(i, l); });
      break;
    case Kind::RoomCreated: io.Str(m.name); break;
    case Kind::RoomJoined:
      io.Str(m.name);
      Options(io, m.options);
      io.I32(m.playerId);
      io.I32(m.masterId);
      io.Str(m.text);
      io.Props(m.roomProperties);
      // 13 likewise: 4 for the id, 4 for an empty nickname, 4 for an empty property table and 1
      // for the flag.
      List(io, m.players, limits.maxPlayersListed, "player", 13, [](Io& i, PlayerRecord& p) { Player(i, p); });
      break;
    case Kind::PlayerEntered:
      m.players.resize(1);
      Player(io, m.players.front());
      break;
    case Kind::PlayerLeft:
    case Kind::MasterChanged: io.I32(m.playerId); break;
    case Kind::PlayerProperties:
      io.I32(m.playerId);
      io.Bool(m.flag);
      io.Str(m.text);
      io.Props(m.properties);
      break;
  }
}

}  // namespace

void Encode(const Message& m, Bytes& out) {
  ByteWriter w(out);
  w.U8(static_cast<uint8_t>(m.kind));
  WriteIo io{w};
  // The writer only reads the fields; the shared layout takes them by reference.
  // PlayerEntered is the one layout that shapes a field (one player), so it gets a copy.
  if (m.kind == Kind::PlayerEntered && m.players.size() != 1) {
    // Fields resizes players to one, which would change the caller's const message. With no player
    // in it, the copy gets a default record, id -1, and that is written.
    Message copy = m;
    Fields(io, copy, Limits{});
    return;
  }
  Fields(io, const_cast<Message&>(m), Limits{});
}

Bytes Encode(const Message& m) {
  Bytes out;
  Encode(m, out);
  return out;
}

doz::Result<void> Decode(std::span<const uint8_t> in, const Limits& limits, Message& m) {
  if (in.size() > limits.maxMessageBytes)
    return doz::Failure(fmt::format("message of {} bytes over the bound of {}", in.size(), limits.maxMessageBytes));
  ByteReader r(in, limits);
  uint8_t kind = r.U8();
  // Empty input fails in the reader and is reported with its error. An unknown kind must stop
  // here, because Fields has no case for it and would read nothing.
  if (!r.Ok() || !IsKnownKind(kind))
    return doz::Failure(r.Ok() ? fmt::format("unknown message kind {}", kind) : r.Error());
  m.kind = static_cast<Kind>(kind);
  ReadIo io{r};
  Fields(io, m, limits);
  if (r.Ok() && !r.AtEnd()) r.Fail(fmt::format("{} trailing bytes", r.Remaining()));
  if (!r.Ok()) return doz::Failure(fmt::format("{}: {}", KindName(m.kind), r.Error()));
  return doz::Success();
}

}  // namespace rooms
