#pragma once
// Who may send a remote call. The game's source is public, so every client is
// assumed modified: each call a view registers names its sender, and the view
// refuses a call from anybody else before its handler runs. The kinds:
//  - Controller: the view's owner; the master for room and scene objects;
//  - Master: the room's master, whoever owns the view;
//  - OwnerOf: the player a resolver names at the time of the call (the
//    carrier of an item, the prisoner of a cage, the player an argument names),
//    optionally the master as well;
//  - Anyone: every player of the room, with the reason written beside it.
// A rule has no default: registering a call without one does not compile.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/Types.h"
#include "rooms/Value.h"

namespace doz::net {

class SenderRule {
 public:
  enum class Kind : uint8_t { Controller, Master, OwnerOf, Anyone };
  // The player allowed to send, from the call's raw arguments (kNoPlayer: nobody).
  using Resolver = std::function<PlayerId(std::span<const rooms::Value> args)>;

  static SenderRule Controller() { return SenderRule(Kind::Controller, "its controller"); }
  static SenderRule Master() { return SenderRule(Kind::Master, "the master"); }
  // `who` says in the refusal line whom the resolver names ("the carrier").
  static SenderRule OwnerOf(std::string who, Resolver resolve) {
    SenderRule r(Kind::OwnerOf, std::move(who));
    r._resolve = std::move(resolve);
    return r;
  }
  // The player whose id the call carries as its int argument `index`.
  static SenderRule PlayerInArgument(size_t index);
  // Every player may send it; the reason is part of the rule.
  template <size_t N>
  static SenderRule Anyone(const char (&reason)[N]) {
    static_assert(N > 8, "say why anyone may send this call");
    return SenderRule(Kind::Anyone, std::string("anyone (") + reason + ")");
  }
  // The named player, or the master besides.
  SenderRule OrMaster() && {
    _orMaster = true;
    _describe += " or the master";
    return std::move(*this);
  }

  Kind kind() const { return _kind; }
  bool orMaster() const { return _orMaster; }
  const std::string& Describe() const { return _describe; }

  // True when `sender` may send the call. `controller`: the view's controlling
  // player; `master`: the room's master.
  bool Allows(PlayerId sender, PlayerId controller, PlayerId master, std::span<const rooms::Value> args) const {
    switch (_kind) {
      case Kind::Anyone: return true;
      case Kind::Controller: return sender == controller;
      case Kind::Master: return sender == master;
      case Kind::OwnerOf:
        if (_orMaster && sender == master) return true;
        {
          PlayerId named = _resolve ? _resolve(args) : kNoPlayer;
          return named != kNoPlayer && sender == named;
        }
    }
    return false;
  }

 private:
  SenderRule(Kind kind, std::string describe) : _kind(kind), _describe(std::move(describe)) {}

  Kind _kind;
  bool _orMaster = false;
  std::string _describe;
  Resolver _resolve;
};

const char* SenderKindName(SenderRule::Kind kind);

}  // namespace doz::net
