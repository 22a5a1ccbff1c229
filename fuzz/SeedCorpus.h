/*
 * Builds a map from relative file path to seed bytes by running sample messages and custom types
 * through their serialisers. One sample room, one value list and one property table are shared by
 * several entries, so changing any of them alters several files. Messages are encoded first
 * because the framed stream is assembled from those finished entries; the custom-type seeds that
 * follow do not depend on it.
 */
#pragma once
// The seed corpora of the wire-message and custom-type fuzz targets, made by
// the encoders themselves: fuzz-make-seeds writes them under fuzz/seeds/, and
// a unit test checks that the committed files still are what the encoders make.
#include <map>
#include <string>

#include "rooms/Protocol.h"
#include "session/WireTypes.h"

namespace doz::fuzz {

// Relative path (target/name) -> bytes.
inline std::map<std::string, rooms::Bytes> SeedCorpus() {
  using namespace rooms;
  std::map<std::string, Bytes> out;
  // With three linked ids this serialises to 25 + 3 * 4 = 37 bytes. It is used both as a custom
  // argument inside messages and as a seed of its own.
  RoomInfo room{{2, 3}, {4, 5}, 1, 7, true, {100001, 100002, 100003}};
  PlayerLeaderboardInfo line{2, 3, 4, 5, 6, 1200, true};
  // Arguments for the instantiate and rpc seeds: plain values, an array that nests further values,
  // and two custom values whose payload is already serialised.
  const std::vector<Value> everyValue = {
      Value(12),
      Value(-2.5f),
      Value(true),
      Value(std::string("melee")),
      Value(Bytes{1, 2, 3}),
      Value(ValueArray{Value(1), Value(std::string("a"))}),
      Value(CustomValue{kVec3Code, SerializeVec3(Vec3(1.0f, -2.5f, 0.0f))}),
      Value(CustomValue{kRoomInfoCode, SerializeRoomInfo(room)}),
  };
  PropertyTable props = {{"dovedozozChance", Value(3)}, {"score", Value(120)}};

  // Each name becomes a file name under message/ and also the key by which the frame list below
  // finds its message.
  std::vector<std::pair<std::string, Message>> messages = {
      {"hello", Message{.kind = Kind::Hello, .code = kProtocolVersion, .name = "dozivaduv", .text = "eu"}},
      {"joinlobby", Message{.kind = Kind::JoinLobby}},
      {"create",
       Message{.kind = Kind::CreateRoom, .name = "Mira's public game_aBc", .text = "Mira", .properties = props}},
      {"join", Message{.kind = Kind::JoinRoom, .name = "ABCDEFGH", .text = "Ivo", .properties = props}},
      {"joinrandom", Message{.kind = Kind::JoinRandom, .text = "Ivo"}},
      {"flags", Message{.kind = Kind::SetRoomFlags, .playerId = kSetOpen | kSetVisible}},
      {"properties", Message{.kind = Kind::SetProperties, .properties = props}},
      {"nickname", Message{.kind = Kind::SetNickname, .text = "Mira"}},
      {"instantiate",
       Message{
           .kind = Kind::Instantiate, .viewId = 100001, .name = "Player", .position = {1, 0, 2}, .args = everyValue}},
      {"destroy", Message{.kind = Kind::Destroy, .viewId = 100001}},
      {"rpc", Message{.kind = Kind::Rpc,
                      .viewId = 100001,
                      .target = Target::AllBuffered,
                      .name = "RpcBuildMaze",
                      .args = everyValue}},
      {"rpc-player",
       Message{.kind = Kind::Rpc, .viewId = 5, .playerId = 2, .target = Target::Player, .name = "RpcDie"}},
      {"state", Message{.kind = Kind::State, .viewId = 100001, .payload = Bytes(24, 3)}},
      {"loadscene", Message{.kind = Kind::LoadScene, .name = "Maze"}},
      {"bye", Message{.kind = Kind::Bye}},
      {"welcome", Message{.kind = Kind::Welcome, .code = kProtocolVersion, .text = "eu"}},
      {"joined", Message{.kind = Kind::RoomJoined,
                         .playerId = 2,
                         .masterId = 1,
                         .name = "ABCDEFGH",
                         .text = "Maze",
                         .players = {{1, "Mira", props}, {2, "Ivo", {}}}}},
      {"roomlist",
       Message{.kind = Kind::RoomList, .rooms = {{"a", 2, 6, true, true, false}, {"b", 0, 6, false, true, true}}}},
      {"failed", Message{.kind = Kind::CreateFailed, .code = kGameIdAlreadyExists, .text = "exists"}},
      {"playerprops", Message{.kind = Kind::PlayerProperties, .playerId = 2, .properties = props}},
  };
  for (auto& [name, m] : messages) out["message/" + name] = Encode(m);
  // The server part of the message target reads frames: a length byte, then the message.
  Bytes frames;
  // Frames are laid out in the order of this list, not in the map's sorted order.
  for (const char* name :
       {"joinlobby", "properties", "instantiate", "rpc", "rpc-player", "state", "destroy", "flags"}) {
    // Indexing with a name absent from the table above would insert an empty entry, giving an
    // extra empty seed and a zero-length frame, so the names must match.
    const Bytes& m = out["message/" + std::string(name)];
    // A length byte holds at most 255; casting 256 would store 0 and throw off the frames after
    // it. A longer message stays out of the stream but keeps its own seed.
    if (m.size() > 255) continue;
    frames.push_back(static_cast<uint8_t>(m.size()));
    frames.insert(frames.end(), m.begin(), m.end());
  }
  out["message/frames"] = frames;

  out["vec3/one"] = SerializeVec3(Vec3(1.0f, -2.5f, 0.0f));
  out["int2/one"] = SerializeInt2(Int2(-1, 7));
  out["roominfo/links"] = SerializeRoomInfo(room);
  // No links, so 25 bytes: the shortest input the room reader accepts.
  out["roominfo/alone"] = SerializeRoomInfo(RoomInfo{{0, 0}, {3, 3}, 2, 1, false, {}});
  // 25 fixed bytes, one 4-byte id and one stray byte make 30, from which (30 - 25) / 4 = 1 id is
  // read.
  Bytes ragged = SerializeRoomInfo(RoomInfo{{0, 0}, {3, 3}, 0, 9, false, {5}});
  ragged.push_back(0xAB);  // trailing bytes past the last whole id are ignored
  out["roominfo/ragged"] = ragged;
  out["leaderboard/one"] = SerializePlayerLeaderboardInfo(line);
  return out;
}

}  // namespace doz::fuzz
