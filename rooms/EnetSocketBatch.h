#pragma once
// Many datagrams per system call for one ENet host's socket: ENet reads and
// sends one datagram per call (recvmsg, sendmsg), and on a busy node the
// calls themselves are a large share of the core. While a batch's scope is
// open on a thread, ENet's socket calls for that socket are served from it:
// reads come from one recvmmsg of up to `kDatagrams`, sends are copied and go
// out together in one sendmmsg, before ENet waits on the socket and when the
// scope closes. Other sockets (a client's host on the same thread) and other
// threads are served by ENet's own calls, unchanged.
//
// ENet calls its socket functions through the dynamic linker, and this
// program's definitions of them come first; the library's own are found with
// dlsym(RTLD_NEXT) for every socket that is not batched.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _ENetAddress ENetAddress;

namespace rooms {

struct SocketBatchStats {
  uint64_t readCalls = 0;     // recvmmsg calls
  uint64_t sendCalls = 0;     // sendmmsg calls
  uint64_t truncated = 0;     // datagrams over ENet's largest, dropped unread
  uint64_t sendsDropped = 0;  // datagrams the system refused (a full send buffer): lost, as UDP loses them
};

class EnetSocketBatch {
 public:
  static constexpr size_t kSlotBytes = 4096;  // ENet's largest datagram
  // `datagrams` per call, at least 2 (one is ENet's own way).
  EnetSocketBatch(int socket, size_t datagrams);
  ~EnetSocketBatch();
  EnetSocketBatch(const EnetSocketBatch&) = delete;
  EnetSocketBatch& operator=(const EnetSocketBatch&) = delete;

  // While it lives, this thread's ENet calls on the socket go through the batch.
  class Scope {
   public:
    explicit Scope(EnetSocketBatch& batch);
    // Sends what waits.
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    EnetSocketBatch* _previous;
  };

  int Socket() const { return _socket; }
  // ENet's contract: bytes read into `buffers` (the first is ENet's datagram
  // buffer), 0 when nothing waits, -1 on an error of the socket.
  int Receive(ENetAddress* address, void* buffer, size_t bufferBytes);
  // Bytes taken; they go out with the next FlushSends.
  int Send(const ENetAddress* address, const struct iovec* buffers, size_t count);
  // The longest any datagram read since the last call had waited in the
  // socket (by the system's arrival stamps); 0 when none was read.
  double TakeReadWaitSeconds();
  // Datagrams read from the system that ENet has not taken yet.
  bool Pending() const { return _next < _read; }
  void FlushSends();
  const SocketBatchStats& Stats() const { return _stats; }

  // The batch open on this thread, if any.
  static EnetSocketBatch* Active();

 private:
  int _socket;
  size_t _capacity;
  std::vector<uint8_t> _in, _out;
  std::vector<mmsghdr> _inMsgs, _outMsgs;
  std::vector<iovec> _inIov, _outIov;
  std::vector<sockaddr_in> _inFrom, _outTo;
  std::vector<uint8_t> _control;  // each read datagram's arrival stamp
  double _readWait = 0;
  size_t _read = 0, _next = 0, _queued = 0;
  SocketBatchStats _stats;
};

}  // namespace rooms
