#include "apps/sim/FramePool.h"

namespace doz::sim {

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
  }
  if (_busy == 0) _done.notify_all();
}

void FramePool::Work() {
  unsigned seen = 0;
  std::unique_lock lock(_mutex);
  for (;;) {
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
  ++_generation;
  _start.notify_all();
  Drain(lock);
  _done.wait(lock, [&] { return _next >= _count && _busy == 0; });
  _work = nullptr;
}

}  // namespace doz::sim
