#pragma once
// The connection to a dozivaduv-roomd at HOST:PORT in this build: ENet over
// UDP natively, a WebSocket to the node's --ws-port in the browser (which
// has no UDP). The client core and the engine ask for one through here and
// never name the transport.
#include <cstdint>
#include <memory>
#include <string>

#include "rooms/Limits.h"
#include "rooms/Transport.h"

namespace rooms {

std::unique_ptr<ClientTransport> MakeRemoteTransport(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                     const Limits& limits);

}  // namespace rooms
