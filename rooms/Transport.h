#pragma once
// What the server core and the client core need of a transport. Two exist:
// the in-process loopback and ENet over UDP.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "rooms/Protocol.h"

namespace rooms {

using ConnId = uint32_t;
using SharedBytes = std::shared_ptr<const Bytes>;

// The server core's way out: one encoded message may go to many connections.
class ServerOutput {
 public:
  virtual ~ServerOutput() = default;
  virtual void Send(ConnId conn, const SharedBytes& bytes, Channel channel) = 0;
  // Ends a connection from the server side (refused handshake, a bound broken).
  virtual void Close(ConnId conn) = 0;
  // The client said goodbye and ends the connection itself; the server ends
  // it only when the client does not.
  virtual void Goodbye(ConnId conn) { Close(conn); }
  // Bytes handed over for `conn` that have not left yet (or are not yet
  // acknowledged): the server holds back a joiner's replay while this is high.
  virtual size_t Backlog(ConnId) const { return 0; }
};

enum class DisconnectCause {
  None,
  ClientDisconnect,  // we asked for it
  ServerDisconnect,  // the server ended the connection
  Timeout,           // the peer stopped answering
  ConnectFailed,     // the server could not be reached
  ProtocolMismatch,  // the handshake was refused
};
const char* CauseName(DisconnectCause cause);

class TransportEvents {
 public:
  virtual ~TransportEvents() = default;
  virtual void OnTransportConnected() = 0;
  virtual void OnTransportMessage(std::span<const uint8_t> bytes, Channel channel) = 0;
  virtual void OnTransportDisconnected(DisconnectCause cause) = 0;
};

class ClientTransport {
 public:
  virtual ~ClientTransport() = default;
  // Starts connecting; false when the attempt cannot start.
  virtual bool Connect() = 0;
  virtual void Send(const Bytes& bytes, Channel channel) = 0;
  // Hands over what arrived since the last poll, in arrival order.
  virtual void Poll(TransportEvents& events) = 0;
  // Puts queued messages on the wire now.
  virtual void Flush() = 0;
  // Ends the connection politely; a Disconnected(ClientDisconnect) follows in a poll.
  virtual void Disconnect() = 0;
};

}  // namespace rooms
