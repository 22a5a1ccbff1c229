#include "apps/sim/FramePool.h"

#include <chrono>

namespace doz::sim {
namespace {

// A frame of six clients is a fraction of a millisecond: a thread put to sleep
// between frames would take about as long to wake as the frame takes to play.
// Waiting threads first look for a while (yielding, so a busy machine loses
// little), then sleep.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(200);

template <class Ready>
void LookFor(Ready ready) {
  auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  for (int i = 0; !ready(); ++i) {
    if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) return;
    std::this_thread::yield();
  }
}

}  // namespace

FramePool::FramePool(int threads) {
  for (int i = 1; i < threads; ++i) _workers.emplace_back([this] { Work(); });
}

FramePool::~FramePool() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _start.notify_all();
  for (std::thread& t : _workers) t.join();
}

void FramePool::Drain(std::unique_lock<std::mutex>& lock) {
  // Takes the next item until none is left; the items run without the lock.
  while (_next < _count) {
    size_t i = _next++;
    ++_busy;
    lock.unlock();
    (*_work)(i);
    lock.lock();
    --_busy;
    --_unfinished;
  }
  if (_busy == 0) _done.notify_all();
}

void FramePool::Work() {
  unsigned seen = 0;
  for (;;) {
    LookFor([&] { return _generation.load(std::memory_order_acquire) != seen; });
    std::unique_lock lock(_mutex);
    _start.wait(lock, [&] { return _stop || _generation != seen; });
    if (_stop) return;
    seen = _generation;
    Drain(lock);
  }
}

void FramePool::Run(size_t n, const std::function<void(size_t)>& work) {
  if (_workers.empty()) {
    for (size_t i = 0; i < n; ++i) work(i);
    return;
  }
  std::unique_lock lock(_mutex);
  _work = &work;
  _count = n;
  _next = 0;
  _unfinished = n;
  ++_generation;
  _start.notify_all();
  Drain(lock);
  if (_unfinished != 0) {
    lock.unlock();
    LookFor([&] { return _unfinished.load(std::memory_order_acquire) == 0; });
    lock.lock();
  }
  _done.wait(lock, [&] { return _next >= _count && _busy == 0; });
  _work = nullptr;
}

}  // namespace doz::sim
