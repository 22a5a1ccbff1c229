/*
 * Moves ENet's datagrams through the socket many per system call, while ENet still calls its
 * socket functions once for each datagram. The C functions at the end are found ahead of ENet's
 * own; when a Scope is open on the calling thread and its batch has the same socket, they turn to
 * that batch, and otherwise they pass the call on to the library. Receive() refills its slots with
 * recvmmsg and hands them out one by one; Send() copies into slots that FlushSends() empties with
 * sendmmsg. Queued sends go out when the slots are full, before a wait and at the end of the
 * Scope.
 */
#include "rooms/EnetSocketBatch.h"

#include <dlfcn.h>
#include <enet/enet.h>
#include <errno.h>
#include <time.h>

#include <algorithm>
#include <cstring>

namespace rooms {

namespace {
constexpr size_t kControlBytes = CMSG_SPACE(sizeof(timespec));

// The batch open on this thread: ENet's socket calls carry no context of ours.
thread_local EnetSocketBatch* t_active = nullptr;

using ReceiveFn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);
using SendFn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using WaitFn = int (*)(ENetSocket, enet_uint32*, enet_uint32);

// ENet's own functions, behind this program's.
template <typename Fn>
Fn Next(const char* name) {
  // RTLD_NEXT searches past this object; a default lookup would find the functions below and they
  // would call themselves without end. ENet therefore has to be a shared library.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
ReceiveFn LibraryReceive() {
  static const ReceiveFn fn = Next<ReceiveFn>("enet_socket_receive");
  return fn;
}
SendFn LibrarySend() {
  static const SendFn fn = Next<SendFn>("enet_socket_send");
  return fn;
}
WaitFn LibraryWait() {
  static const WaitFn fn = Next<WaitFn>("enet_socket_wait");
  return fn;
}
}  // namespace

// The message headers keep raw pointers into these vectors, so none may be resized after
// construction.
EnetSocketBatch::EnetSocketBatch(int socket, size_t datagrams)
    : _socket(socket),
      _capacity(std::max<size_t>(2, datagrams)),
      _in(_capacity * kSlotBytes),
      _out(_capacity * kSlotBytes),
      _inMsgs(_capacity),
      _outMsgs(_capacity),
      _inIov(_capacity),
      _outIov(_capacity),
      _inFrom(_capacity),
      _outTo(_capacity),
      _control(_capacity * kControlBytes) {
  // Arrival stamps: what waited through a stall can be told from what is fresh.
  int on = 1;
  setsockopt(_socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  for (size_t i = 0; i < _capacity; ++i) {
    // An input slot offers its whole length to each read; an output slot gets its length when
    // Send() fills it.
    _inIov[i] = {_in.data() + i * kSlotBytes, kSlotBytes};
    _outIov[i] = {_out.data() + i * kSlotBytes, 0};
  }
}

// A Scope that ends after its batch then finds null instead of a dead batch to flush.
EnetSocketBatch::~EnetSocketBatch() {
  if (t_active == this) t_active = nullptr;
}

// Scopes nest: each restores the batch it found, so they must end in reverse order on the thread
// that opened them.
EnetSocketBatch::Scope::Scope(EnetSocketBatch& batch) : _previous(t_active) { t_active = &batch; }

EnetSocketBatch::Scope::~Scope() {
  if (t_active) t_active->FlushSends();
  t_active = _previous;
}

EnetSocketBatch* EnetSocketBatch::Active() { return t_active; }

// The longest wait seen since the last call; taking it starts the measure again from 0.
double EnetSocketBatch::TakeReadWaitSeconds() {
  double wait = _readWait;
  _readWait = 0;
  return wait;
}

// Returns the datagram's size, 0 when nothing waits and -1 on an error, as ENet expects. After a
// read of 3 datagrams, three calls are served from memory and the fourth goes to the socket.
int EnetSocketBatch::Receive(ENetAddress* address, void* buffer, size_t bufferBytes) {
  for (;;) {
    if (_next == _read) {
      _next = _read = 0;
      for (size_t i = 0; i < _capacity; ++i) {
        // The kernel writes the actual name and control lengths and the flags back into the
        // headers, so they are set up anew before each read.
        _inMsgs[i] = {};
        _inMsgs[i].msg_hdr.msg_name = &_inFrom[i];
        _inMsgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        _inMsgs[i].msg_hdr.msg_iov = &_inIov[i];
        _inMsgs[i].msg_hdr.msg_iovlen = 1;
        _inMsgs[i].msg_hdr.msg_control = _control.data() + i * kControlBytes;
        _inMsgs[i].msg_hdr.msg_controllen = kControlBytes;
      }
      int n = recvmmsg(_socket, _inMsgs.data(), static_cast<unsigned>(_capacity), MSG_DONTWAIT, nullptr);
      ++_stats.readCalls;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
      if (n == 0) return 0;
      _read = static_cast<size_t>(n);
      msghdr& first = _inMsgs[0].msg_hdr;
      // Only the first datagram's stamp is looked at: the socket queue is in arrival order, so it
      // has waited longest.
      for (cmsghdr* c = CMSG_FIRSTHDR(&first); c; c = CMSG_NXTHDR(&first, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
          timespec arrived{}, now{};
          std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
          clock_gettime(CLOCK_REALTIME, &now);
          // Arrived at 10.9 s and read at 12.1 s gives 2 - 0.8 = 1.2 s. The maximum also keeps a
          // wall clock set back from yielding a negative wait.
          _readWait = std::max(_readWait, static_cast<double>(now.tv_sec - arrived.tv_sec) +
                                              static_cast<double>(now.tv_nsec - arrived.tv_nsec) * 1e-9);
        }
    }
    const mmsghdr& m = _inMsgs[_next];
    const uint8_t* data = _in.data() + _next * kSlotBytes;
    const sockaddr_in& from = _inFrom[_next];
    ++_next;
    // Larger than any datagram ENet sends: not one of its peers' (ENet itself would fail the whole read).
    if ((m.msg_hdr.msg_flags & MSG_TRUNC) || m.msg_len > bufferBytes) {
      ++_stats.truncated;
      // Goes on to the next datagram, since returning 0 would tell ENet that nothing is left.
      continue;
    }
    std::memcpy(buffer, data, m.msg_len);
    if (address) {
      // ENet keeps the host in network byte order but the port in the machine's, so only the port
      // is converted.
      address->host = from.sin_addr.s_addr;
      address->port = ntohs(from.sin_port);
    }
    return static_cast<int>(m.msg_len);
  }
}

// Answers with the full size once the datagram is queued; a later loss shows only in the counters.
int EnetSocketBatch::Send(const ENetAddress* address, const iovec* buffers, size_t count) {
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += buffers[i].iov_len;
  if (total > kSlotBytes || !address) {
    // What is queued goes first, so that this direct send does not overtake it.
    FlushSends();
    return LibrarySend()(_socket, address, reinterpret_cast<const ENetBuffer*>(buffers), count);
  }
  if (_queued == _capacity) FlushSends();
  uint8_t* slot = _out.data() + _queued * kSlotBytes;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(slot + at, buffers[i].iov_base, buffers[i].iov_len);
    at += buffers[i].iov_len;
  }
  sockaddr_in& to = _outTo[_queued];
  to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(address->port);
  to.sin_addr.s_addr = address->host;
  _outIov[_queued].iov_len = total;
  mmsghdr& m = _outMsgs[_queued];
  m = {};
  m.msg_hdr.msg_name = &to;
  m.msg_hdr.msg_namelen = sizeof to;
  m.msg_hdr.msg_iov = &_outIov[_queued];
  m.msg_hdr.msg_iovlen = 1;
  ++_queued;
  return static_cast<int>(total);
}

// sendmmsg reports an error only when the first datagram it was given fails. With 5 queued and the
// third refused, one call sends 2, the next fails and skips 1, and a last one sends the remaining
// 2.
void EnetSocketBatch::FlushSends() {
  size_t sent = 0;
  while (sent < _queued) {
    int n = sendmmsg(_socket, _outMsgs.data() + sent, static_cast<unsigned>(_queued - sent), MSG_NOSIGNAL);
    ++_stats.sendCalls;
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full buffer loses the rest, as ENet's own send would; any other
    // error is that datagram's (an address the system refuses), not the rest's.
    bool full = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS;
    size_t lost = full ? _queued - sent : 1;
    _stats.sendsDropped += lost;
    sent += lost;
  }
  _queued = 0;
}

}  // namespace rooms

// ENet's socket calls, as the dynamic linker finds them first.
extern "C" {

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  rooms::EnetSocketBatch* batch = rooms::EnetSocketBatch::Active();
  // Receive() fills a single buffer, so a read scattered over several goes to the library.
  if (batch && batch->Socket() == socket && bufferCount == 1)
    return batch->Receive(address, buffers[0].data, buffers[0].dataLength);
  return rooms::LibraryReceive()(socket, address, buffers, bufferCount);
}

int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
  rooms::EnetSocketBatch* batch = rooms::EnetSocketBatch::Active();
  // ENet's buffer is the system's iovec on this platform.
  static_assert(sizeof(ENetBuffer) == sizeof(iovec));
  if (batch && batch->Socket() == socket)
    return batch->Send(address, reinterpret_cast<const iovec*>(buffers), bufferCount);
  return rooms::LibrarySend()(socket, address, buffers, bufferCount);
}

int enet_socket_wait(ENetSocket socket, enet_uint32* condition, enet_uint32 timeout) {
  rooms::EnetSocketBatch* batch = rooms::EnetSocketBatch::Active();
  if (batch && batch->Socket() == socket) {
    // Nothing waits for a send while ENet waits for traffic.
    batch->FlushSends();
    // Datagrams already read have left the kernel's queue: waiting on the socket would not notice
    // them and could sleep for the whole timeout.
    if (batch->Pending() && (*condition & ENET_SOCKET_WAIT_RECEIVE)) {
      *condition = ENET_SOCKET_WAIT_RECEIVE;
      return 0;
    }
  }
  return rooms::LibraryWait()(socket, condition, timeout);
}
}
