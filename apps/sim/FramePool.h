#pragma once
// The threads that run the clients' frames of one simulated room: every
// frame, each client's whole frame on one of the threads, and back to the
// caller once all of them are done (a barrier per frame). The clients share
// nothing but the room service, whose loopback the caller pumps between
// frames, so the threads never meet. Waiting threads look for the next frame
// (or the end of this one) for a moment before they sleep.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace doz::sim {

class FramePool {
 public:
  // `threads` in all, the caller's included (1: everything on the caller's thread).
  explicit FramePool(int threads);
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  int Threads() const { return static_cast<int>(_workers.size()) + 1; }
  // work(i) for every i below n, spread over the threads; returns when all are done.
  void Run(size_t n, const std::function<void(size_t)>& work);

 private:
  void Work();
  void Drain(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> _workers;
  std::mutex _mutex;
  std::condition_variable _start, _done;
  const std::function<void(size_t)>* _work = nullptr;
  size_t _count = 0, _next = 0, _busy = 0;
  // Changed under the mutex; read without it by the threads looking before they sleep.
  std::atomic<size_t> _unfinished = 0;
  std::atomic<unsigned> _generation = 0;
  bool _stop = false;
};

}  // namespace doz::sim
