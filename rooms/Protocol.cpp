#include "rooms/Protocol.h"

#include <fmt/format.h>

namespace rooms {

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
  }
  return "?";
}

bool IsKnownKind(uint8_t k) { return (k >= 1 && k <= 16) || (k >= 64 && k <= 80); }

namespace {

void WriteProps(ByteWriter& w, const PropertyTable& props) {
  w.U32(static_cast<uint32_t>(props.size()));
  for (auto& [k, v] : props) {
    w.Str(k);
    WriteValue(w, v);
  }
}
PropertyTable ReadProps(ByteReader& r) {
  PropertyTable out;
  uint32_t n = r.Count(r.limits().maxProperties, "property", 5);
  for (uint32_t i = 0; i < n && r.Ok(); ++i) {
    std::string key = r.Str();
    Value v = ReadValue(r);
    if (r.Ok()) out[std::move(key)] = std::move(v);
  }
  return out;
}
void WritePlayer(ByteWriter& w, const PlayerRecord& p) {
  w.I32(p.id);
  w.Str(p.nickname);
  WriteProps(w, p.properties);
}
PlayerRecord ReadPlayer(ByteReader& r) {
  PlayerRecord p;
  p.id = r.I32();
  p.nickname = r.Str();
  p.properties = ReadProps(r);
  return p;
}
void WriteOptions(ByteWriter& w, const RoomOptions& o) {
  w.U8(o.maxPlayers);
  w.U8(static_cast<uint8_t>((o.isVisible ? 1 : 0) | (o.isOpen ? 2 : 0) | (o.cleanupCacheOnLeave ? 4 : 0) |
                            (o.broadcastPropsChangeToAll ? 8 : 0)));
}
RoomOptions ReadOptions(ByteReader& r) {
  RoomOptions o;
  o.maxPlayers = r.U8();
  uint8_t f = r.U8();
  o.isVisible = f & 1;
  o.isOpen = f & 2;
  o.cleanupCacheOnLeave = f & 4;
  o.broadcastPropsChangeToAll = f & 8;
  return o;
}

}  // namespace

void Encode(const Message& m, Bytes& out) {
  ByteWriter w(out);
  w.U8(static_cast<uint8_t>(m.kind));
  switch (m.kind) {
    case Kind::Hello:
      w.U16(static_cast<uint16_t>(m.code));
      w.Str(m.name);
      w.Str(m.text);
      break;
    case Kind::JoinLobby:
    case Kind::LeaveLobby:
    case Kind::LeaveRoom:
    case Kind::Bye:
    case Kind::LobbyEntered:
    case Kind::LobbyLeft:
    case Kind::RoomLeft:
      break;
    case Kind::CreateRoom:
      w.Str(m.name);
      WriteOptions(w, m.options);
      [[fallthrough]];
    case Kind::JoinRandom:
      w.Str(m.text);
      WriteProps(w, m.properties);
      break;
    case Kind::JoinRoom:
      w.Str(m.name);
      w.Str(m.text);
      WriteProps(w, m.properties);
      break;
    case Kind::SetRoomFlags:
    case Kind::RoomFlags:
      w.I32(m.playerId);
      WriteOptions(w, m.options);
      break;
    case Kind::SetProperties:
      WriteProps(w, m.properties);
      break;
    case Kind::SetNickname:
      w.Str(m.text);
      break;
    case Kind::Instantiate:
      w.I32(m.sender);
      w.I32(m.viewId);
      w.I32(m.playerId);
      w.Bool(m.flag);
      w.Str(m.name);
      for (float f : m.position) w.F32(f);
      for (float f : m.rotation) w.F32(f);
      WriteValues(w, m.args);
      break;
    case Kind::Destroy:
      w.I32(m.sender);
      w.I32(m.viewId);
      break;
    case Kind::Rpc:
      w.I32(m.sender);
      w.I32(m.viewId);
      w.U8(static_cast<uint8_t>(m.target));
      w.I32(m.playerId);
      w.Str(m.name);
      WriteValues(w, m.args);
      break;
    case Kind::State:
      w.I32(m.sender);
      w.I32(m.viewId);
      w.Blob(m.payload);
      break;
    case Kind::LoadScene:
      w.I32(m.sender);
      w.Str(m.name);
      break;
    case Kind::Welcome:
      w.U16(static_cast<uint16_t>(m.code));
      w.Str(m.text);
      break;
    case Kind::Refused:
    case Kind::JoinFailed:
    case Kind::RandomJoinFailed:
    case Kind::CreateFailed:
      w.I16(m.code);
      w.Str(m.text);
      break;
    case Kind::ErrorInfo:
      w.Str(m.text);
      break;
    case Kind::RoomList:
      w.U32(static_cast<uint32_t>(m.rooms.size()));
      for (const RoomListing& l : m.rooms) {
        w.Str(l.name);
        w.I32(l.playerCount);
        w.I32(l.maxPlayers);
        w.U8(static_cast<uint8_t>((l.isOpen ? 1 : 0) | (l.isVisible ? 2 : 0) | (l.removedFromList ? 4 : 0)));
      }
      break;
    case Kind::RoomCreated:
      w.Str(m.name);
      break;
    case Kind::RoomJoined:
      w.Str(m.name);
      WriteOptions(w, m.options);
      w.I32(m.playerId);
      w.I32(m.masterId);
      w.Str(m.text);
      w.U32(static_cast<uint32_t>(m.players.size()));
      for (const PlayerRecord& p : m.players) WritePlayer(w, p);
      break;
    case Kind::PlayerEntered:
      WritePlayer(w, m.players.empty() ? PlayerRecord{} : m.players.front());
      break;
    case Kind::PlayerLeft:
    case Kind::MasterChanged:
      w.I32(m.playerId);
      break;
    case Kind::PlayerProperties:
      w.I32(m.playerId);
      w.Bool(m.flag);
      w.Str(m.text);
      WriteProps(w, m.properties);
      break;
  }
}

Bytes Encode(const Message& m) {
  Bytes out;
  Encode(m, out);
  return out;
}

bool Decode(std::span<const uint8_t> in, const Limits& limits, Message& m, std::string& error) {
  if (in.size() > limits.maxMessageBytes) {
    error = fmt::format("message of {} bytes over the bound of {}", in.size(), limits.maxMessageBytes);
    return false;
  }
  ByteReader r(in, limits);
  uint8_t kind = r.U8();
  if (!r.Ok() || !IsKnownKind(kind)) {
    error = r.Ok() ? fmt::format("unknown message kind {}", kind) : r.Error();
    return false;
  }
  m.kind = static_cast<Kind>(kind);
  switch (m.kind) {
    case Kind::Hello:
      m.code = static_cast<int16_t>(r.U16());
      m.name = r.Str();
      m.text = r.Str();
      break;
    case Kind::JoinLobby:
    case Kind::LeaveLobby:
    case Kind::LeaveRoom:
    case Kind::Bye:
    case Kind::LobbyEntered:
    case Kind::LobbyLeft:
    case Kind::RoomLeft:
      break;
    case Kind::CreateRoom:
      m.name = r.Str();
      m.options = ReadOptions(r);
      [[fallthrough]];
    case Kind::JoinRandom:
      m.text = r.Str();
      m.properties = ReadProps(r);
      break;
    case Kind::JoinRoom:
      m.name = r.Str();
      m.text = r.Str();
      m.properties = ReadProps(r);
      break;
    case Kind::SetRoomFlags:
    case Kind::RoomFlags:
      m.playerId = r.I32();
      m.options = ReadOptions(r);
      break;
    case Kind::SetProperties:
      m.properties = ReadProps(r);
      break;
    case Kind::SetNickname:
      m.text = r.Str();
      break;
    case Kind::Instantiate:
      m.sender = r.I32();
      m.viewId = r.I32();
      m.playerId = r.I32();
      m.flag = r.Bool();
      m.name = r.Str();
      for (float& f : m.position) f = r.F32();
      for (float& f : m.rotation) f = r.F32();
      ReadValues(r, limits.maxArguments, m.args);
      break;
    case Kind::Destroy:
      m.sender = r.I32();
      m.viewId = r.I32();
      break;
    case Kind::Rpc: {
      m.sender = r.I32();
      m.viewId = r.I32();
      uint8_t t = r.U8();
      if (r.Ok() && t >= kTargetCount) r.Fail(fmt::format("unknown call target {}", t));
      m.target = static_cast<Target>(t);
      m.playerId = r.I32();
      r.StrInto(m.name);
      ReadValues(r, limits.maxArguments, m.args);
      break;
    }
    case Kind::State:
      m.sender = r.I32();
      m.viewId = r.I32();
      m.payload = r.Blob();
      break;
    case Kind::LoadScene:
      m.sender = r.I32();
      m.name = r.Str();
      break;
    case Kind::Welcome:
      m.code = static_cast<int16_t>(r.U16());
      m.text = r.Str();
      break;
    case Kind::Refused:
    case Kind::JoinFailed:
    case Kind::RandomJoinFailed:
    case Kind::CreateFailed:
      m.code = r.I16();
      m.text = r.Str();
      break;
    case Kind::ErrorInfo:
      m.text = r.Str();
      break;
    case Kind::RoomList: {
      uint32_t n = r.Count(limits.maxRoomListEntries, "room list entry", 13);
      m.rooms.clear();
      for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        RoomListing l;
        l.name = r.Str();
        l.playerCount = r.I32();
        l.maxPlayers = r.I32();
        uint8_t f = r.U8();
        l.isOpen = f & 1;
        l.isVisible = f & 2;
        l.removedFromList = f & 4;
        m.rooms.push_back(std::move(l));
      }
      break;
    }
    case Kind::RoomCreated:
      m.name = r.Str();
      break;
    case Kind::RoomJoined: {
      m.name = r.Str();
      m.options = ReadOptions(r);
      m.playerId = r.I32();
      m.masterId = r.I32();
      m.text = r.Str();
      uint32_t n = r.Count(limits.maxPlayersListed, "player", 12);
      m.players.clear();
      for (uint32_t i = 0; i < n && r.Ok(); ++i) m.players.push_back(ReadPlayer(r));
      break;
    }
    case Kind::PlayerEntered:
      m.players = {ReadPlayer(r)};
      break;
    case Kind::PlayerLeft:
    case Kind::MasterChanged:
      m.playerId = r.I32();
      break;
    case Kind::PlayerProperties:
      m.playerId = r.I32();
      m.flag = r.Bool();
      m.text = r.Str();
      m.properties = ReadProps(r);
      break;
  }
  if (r.Ok() && !r.AtEnd()) r.Fail(fmt::format("{} trailing bytes", r.Remaining()));
  if (!r.Ok()) {
    error = fmt::format("{}: {}", KindName(m.kind), r.Error());
    return false;
  }
  return true;
}

}  // namespace rooms
