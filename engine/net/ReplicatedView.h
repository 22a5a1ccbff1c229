#pragma once
// The replicated view of an object: its view id, its owner, remote calls by
// method name to handlers the object's components register, and the state
// stream an owner writes and the others read.
#include <fmt/format.h>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/net/NetArgs.h"
#include "engine/net/SenderRule.h"
#include "rooms/Codec.h"
#include "rooms/Protocol.h"

namespace doz::net {

class RoomService;
using RpcTarget = rooms::Target;

// What a creation carried, handed to the object's components on arrival.
struct InstantiateInfo {
  PlayerId sender = kNoPlayer;
  std::string templateName;
  std::vector<rooms::Value> data;
};

// Components that want to hear about their network creation derive from this.
class NetworkInstantiateHandler {
 public:
  virtual ~NetworkInstantiateHandler() = default;
  virtual void OnNetworkInstantiate(const InstantiateInfo& info) = 0;
};

class ReplicatedView : public Component {
 public:
  using StreamWriter = std::function<void(rooms::ByteWriter&)>;
  // False: the state did not read (the stream is dropped with a log line).
  using StreamReader = std::function<bool(rooms::ByteReader&)>;

  ViewId Id() const { return _viewId; }
  // The owning player; 0 for room objects, which the master controls.
  PlayerId OwnerId() const { return _ownerId; }
  bool IsRoomObject() const { return _ownerId == 0; }
  bool IsSceneView() const { return _isSceneView; }
  // This client controls the object: it owns it, or it is a room or scene
  // object and this client is the master (or in no room at all).
  bool IsMine() const;
  const InstantiateInfo& Instantiation() const { return _info; }

  // A scene object's fixed id, the same on every client; logged and ignored
  // when the id is outside the scene block or taken.
  void SetSceneViewId(ViewId id);

  // Registers the handler of a remote call with the rule of who may send it
  // (SenderRule.h): a call from anybody else is refused with one line before
  // the handler runs. Arguments are decoded to A...; a call with the wrong
  // count or types is refused with a log line. A handler may return
  // Result<void>: a failure is the refusal's reason (bounds on what a
  // permitted sender may say), logged within the sender's allowance.
  template <class... A, class F>
  void On(const std::string& method, SenderRule rule, F handler) {
    _handlers.insert_or_assign(
        method, Registered{std::move(rule),
                           [handler = std::move(handler)](const std::vector<rooms::Value>& args,
                                                          const rooms::CustomTypes& types) mutable -> Result<void> {
                             if (args.size() != sizeof...(A))
                               return Failure(fmt::format("expects {} argument(s), got {}", sizeof...(A), args.size()));
                             return Invoke<A...>(handler, args, types, std::index_sequence_for<A...>{});
                           }});
  }
  bool HasHandler(const std::string& method) const { return _handlers.count(method) > 0; }
  // The rule a registered call was given; null for an unknown one.
  const SenderRule* RuleOf(std::string_view method) const;
  // Every registered call, in name order.
  std::vector<std::string> Methods() const;
  // The player whose calls and state this view takes as its controller's: its
  // owner, or the master for room and scene objects (kNoPlayer outside a room).
  PlayerId ControllerId() const;

  // Sends the call (running it here at once for targets that include this
  // client, except AllViaServer, which comes back from the server). False
  // when not in a room: nothing happens then.
  template <class... A>
  bool RPC(const std::string& method, RpcTarget target, A&&... args) {
    return Send(method, target, kNoPlayer, Values(std::forward<A>(args)...));
  }
  template <class... A>
  bool RPCTo(PlayerId player, const std::string& method, A&&... args) {
    return Send(method, RpcTarget::Player, player, Values(std::forward<A>(args)...));
  }
  // What every Cmd... uses: in a room it sends the call; in no room it
  // applies the call's effect here at once, as the master would.
  template <class... A>
  bool Command(const std::string& method, RpcTarget target, A&&... args) {
    return CommandValues(method, target, kNoPlayer, Values(std::forward<A>(args)...));
  }
  template <class... A>
  bool CommandTo(PlayerId player, const std::string& method, A&&... args) {
    return CommandValues(method, RpcTarget::Player, player, Values(std::forward<A>(args)...));
  }

  // Runs a call that arrived (or that this client made) on the registered
  // handler, once its sender passed the call's rule.
  bool Receive(const std::string& method, PlayerId sender, const std::vector<rooms::Value>& args);

  // State streams, written in registration order.
  void AddStream(StreamWriter write, StreamReader read);
  bool HasStreams() const { return !_streams.empty(); }
  void WriteState(rooms::Bytes& out) const;
  bool ReadState(std::span<const uint8_t> in, PlayerId sender);
  // The player whose state this view takes: its owner, or the master for
  // room and scene objects.
  bool IsControlledBy(PlayerId player) const;

  void OnDestroy() override;

 private:
  friend class RoomService;
  using Handler = std::function<Result<void>(const std::vector<rooms::Value>&, const rooms::CustomTypes&)>;
  struct Registered {
    SenderRule rule;
    Handler handler;
  };

  template <class... A, class F, size_t... I>
  static Result<void> Invoke(F& handler, const std::vector<rooms::Value>& args, const rooms::CustomTypes& types,
                             std::index_sequence<I...>) {
    std::tuple<std::optional<std::decay_t<A>>...> decoded{ArgTraits<std::decay_t<A>>::FromValue(args[I], types)...};
    std::string why;  // the first argument that did not decode
    (
        [&] {
          if (why.empty() && !std::get<I>(decoded))
            why = fmt::format("argument {} should be {}, got {}", I, std::string(ArgTraits<std::decay_t<A>>::Name()),
                              rooms::KindName(args[I]));
        }(),
        ...);
    if (!why.empty()) return Failure(std::move(why));
    if constexpr (std::is_same_v<decltype(handler(std::move(*std::get<I>(decoded))...)), Result<void>>) {
      return handler(std::move(*std::get<I>(decoded))...);
    } else {
      handler(std::move(*std::get<I>(decoded))...);
      return Success();
    }
  }

  template <class... A>
  std::vector<rooms::Value> Values(A&&... args) const {
    return ToValues(Types(), std::forward<A>(args)...);
  }
  const rooms::CustomTypes& Types() const;
  RoomService* Service() const;
  bool Send(const std::string& method, RpcTarget target, PlayerId player, std::vector<rooms::Value> args);
  bool CommandValues(const std::string& method, RpcTarget target, PlayerId player, std::vector<rooms::Value> args);

  ViewId _viewId = kNoView;
  PlayerId _ownerId = kNoPlayer;
  bool _isSceneView = false;
  bool _registered = false;
  InstantiateInfo _info;
  std::map<std::string, Registered, std::less<>> _handlers;
  struct Stream {
    StreamWriter write;
    StreamReader read;
  };
  std::vector<Stream> _streams;
  // What this client last sent of the state, and when (the room service's
  // clock): an unchanged state is sent again only when a refresh is due.
  rooms::Bytes _sentState;
  double _sentStateAt = 0;
  bool _stateSent = false;
};

}  // namespace doz::net
