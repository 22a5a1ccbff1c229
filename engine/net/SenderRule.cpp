/*
 * Builds the rule that takes the permitted sender from a call's own arguments, and gives each rule
 * kind a printable name.
 */
#include "engine/net/SenderRule.h"

#include <fmt/format.h>

namespace doz::net {

SenderRule SenderRule::PlayerInArgument(size_t index) {
  return OwnerOf(fmt::format("the player its argument {} names", index),
                 [index](std::span<const rooms::Value> args) -> PlayerId {
                   // A missing argument or a null from As gives kNoPlayer, which Allows refuses
                   // even when the sender is kNoPlayer too.
                   if (index >= args.size()) return kNoPlayer;
                   const int32_t* id = args[index].As<int32_t>();
                   return id ? *id : kNoPlayer;
                 });
}

const char* SenderKindName(SenderRule::Kind kind) {
  switch (kind) {
    case SenderRule::Kind::Controller: return "controller";
    case SenderRule::Kind::Master: return "master";
    case SenderRule::Kind::OwnerOf: return "owner of a named view";
    case SenderRule::Kind::Anyone: return "anyone";
  }
  return "?";
}

}  // namespace doz::net
