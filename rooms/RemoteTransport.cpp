/*
 * Hands back the ENet client transport as a ClientTransport, so callers depend on the interface
 * rather than on ENet.
 */
#include "rooms/RemoteTransport.h"

#include "rooms/EnetTransport.h"

namespace rooms {

std::unique_ptr<ClientTransport> MakeRemoteTransport(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                     const Limits& limits) {
  return std::make_unique<EnetClientTransport>(host, port, timeoutMs, limits);
}

}  // namespace rooms
