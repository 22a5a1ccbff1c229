#pragma once
// Who may send an enemy's or the Dozivaduv's own remote calls: the client
// that controls the object (its owner; the master for room and scene objects).
// The room service stamps every call with its sender, so a handler can tell.
#include <string_view>

namespace doz::net {
class ReplicatedView;
}

namespace doz {

// True in no room, for calls this client made itself while it controls the
// view, and for calls whose sender controls the view.
bool IsFromController(const net::ReplicatedView& view);
// The same, with the log line "<method> on <object> from player <id> refused:
// only <who> sends it" when the sender may not.
bool AcceptFromController(const net::ReplicatedView& view, std::string_view method);

}  // namespace doz
