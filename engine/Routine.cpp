/*
 * Runs chains of coroutines from the frame loop. The scheduler keeps one entry per root routine
 * and owns its frame; the root's promise points at the leaf, the innermost routine, whose promise
 * holds the current wait. Awaiting a routine moves the leaf inwards, and its end moves it back
 * out. Each step resumes the leaves whose wait is over. Entries are removed only at depth 0,
 * because running loops address them by index.
 */
#include "engine/Routine.h"

#include <algorithm>

#include "engine/Time.h"

namespace doz {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    // The parent becomes the leaf again and continues at once by direct transfer. The finished
    // frame is not freed here; it stays with the Routine object that owns it.
    p.root->leaf = p.parent;
    return p.parent;
  }
  // A root has nobody to continue, so control returns to the resume() call in the scheduler.
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  promise_type& child = _h.promise();
  promise_type& pp = parent.promise();
  // The links must be set before the child runs, because its first wait needs the scheduler and
  // its end needs the parent and root.
  child.parent = parent;
  child.root = pp.root;
  child.scheduler = pp.scheduler;
  pp.root->leaf = _h;
  return _h;
}

void Routine::await_resume() {
  // The inner routine's failure ends the outer one as well.
  if (_h && _h.promise().exception) std::rethrow_exception(_h.promise().exception);
}

void WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
  auto& p = h.promise();
  if (p.scheduler) p.scheduler->Suspend(p, kind, seconds, std::move(until));
}

RoutineScheduler::~RoutineScheduler() {
  // Destroying a root also destroys the inner Routine objects living in its frame, and with them
  // their frames.
  for (auto& e : _entries)
    if (e.root) e.root.destroy();
}

void RoutineScheduler::Suspend(Routine::promise_type& leaf, RoutineWait kind, double seconds,
                               std::function<bool()> until) {
  leaf.wait = kind;
  // Even a zero-second wait skips to the next frame: awaited in frame 10, it resumes in frame 11
  // at the earliest.
  leaf.minFrame = _time.frameCount() + 1;
  leaf.until = std::move(until);
  if (kind == RoutineWait::Seconds)
    leaf.resumeAt = _time.timeAsDouble() + seconds;
  else if (kind == RoutineWait::SecondsRealtime)
    leaf.resumeAt = _time.unscaledTimeAsDouble() + seconds;
  // The end-of-frame step still lies ahead in the current frame, so this wait may finish in it.
  if (kind == RoutineWait::EndOfFrame) leaf.minFrame = _time.frameCount();
}

RoutineId RoutineScheduler::Start(ObjectId owner, Routine routine) {
  // Ownership of the frame passes to the scheduler, so the Routine's destructor no longer frees
  // it.
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  h.promise().scheduler = this;
  h.promise().leaf = h;
  // Counting up before use keeps 0 free to mean "not running".
  RoutineId id = ++_nextId;
  _entries.push_back({id, owner, h, false});
  Resume(_entries.size() - 1);
  return IsRunning(id) ? id : 0;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  for (auto& e : _entries)
    if (e.id == id) return !e.dead;
  return false;
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(), [](auto& e) { return !e.dead; }));
}

size_t RoutineScheduler::CountFor(ObjectId owner) const {
  return static_cast<size_t>(
      std::count_if(_entries.begin(), _entries.end(), [&](auto& e) { return !e.dead && e.owner == owner; }));
}

void RoutineScheduler::Stop(RoutineId id) {
  for (auto& e : _entries) {
    // Skipping dead entries keeps a second Stop from destroying the frame twice.
    if (e.id != id || e.dead) continue;
    e.dead = true;
    // A routine cannot free its own frame while it runs; the resume loop does it.
    if (std::find(_running.begin(), _running.end(), id) != _running.end()) {
      _stopRequested.push_back(id);
    } else {
      e.root.destroy();
      e.root = {};
    }
  }
  if (_depth == 0) Compact();
}

void RoutineScheduler::StopAll(ObjectId owner) {
  for (auto& e : _entries)
    if (e.owner == owner && !e.dead) Stop(e.id);
}

bool RoutineScheduler::Ready(const Routine::promise_type& p) const {
  switch (p.wait) {
    case RoutineWait::None: return true;
    case RoutineWait::NextFrame: return _time.frameCount() >= p.minFrame;
    // The small tolerance lets a clock that rounding left just short of resumeAt still count as
    // having reached it.
    case RoutineWait::Seconds: return _time.frameCount() >= p.minFrame && _time.timeAsDouble() + 1e-7 >= p.resumeAt;
    case RoutineWait::SecondsRealtime:
      return _time.frameCount() >= p.minFrame && _time.unscaledTimeAsDouble() + 1e-7 >= p.resumeAt;
    // These waits are handled by ResumeEndOfFrame alone.
    case RoutineWait::EndOfFrame: return false;
    case RoutineWait::Until: return !p.until || p.until();
  }
  return true;
}

void RoutineScheduler::Resume(size_t index) {
  Entry& e = _entries[index];
  Routine::Handle root = e.root;
  Routine::Handle leaf = root.promise().leaf ? root.promise().leaf : root;
  // The finished wait is cleared before resuming, since the routine may record a new one during
  // the call.
  leaf.promise().wait = RoutineWait::None;
  leaf.promise().until = nullptr;
  RoutineId id = e.id;
  _running.push_back(id);
  ++_depth;
  leaf.resume();
  --_depth;
  _running.pop_back();
  bool stop = std::erase(_stopRequested, id) > 0;
  // Entries are only appended while a routine runs (compaction waits for
  // depth 0), so the index still names this routine; the reference may not.
  Entry& x = _entries[index];
  // An inner routine's failure reaches the root through its awaiter.
  std::exception_ptr error = root.promise().exception;
  // The root's frame still exists here even after a Stop, which leaves the frame of a running
  // routine to this block.
  if (stop || x.dead || root.done() || error) {
    if (error && onError) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& ex) {
        onError(ex.what());
      } catch (...) {
        onError("unknown exception");
      }
    }
    x.dead = true;
    if (x.root) x.root.destroy();
    x.root = {};
  }
  if (_depth == 0) Compact();
}

template <class Pred>
void RoutineScheduler::ResumeWhere(Pred&& ready) {
  size_t n = _entries.size();  // routines started meanwhile wait for the next step
  // Holding the depth above 0 postpones compaction in Resume and Stop, so index i keeps naming the
  // same entry throughout the loop.
  ++_depth;
  for (size_t i = 0; i < n && i < _entries.size(); ++i) {
    Entry& e = _entries[i];
    if (e.dead || !e.root) continue;
    // The wait is stored on the innermost routine, so that promise is tested and not the root's.
    auto& leaf = (e.root.promise().leaf ? e.root.promise().leaf : e.root).promise();
    if (ready(leaf)) Resume(i);
  }
  --_depth;
  if (_depth == 0) Compact();
}

void RoutineScheduler::ResumeFrameWaits() {
  ResumeWhere([&](const Routine::promise_type& p) { return p.wait != RoutineWait::EndOfFrame && Ready(p); });
}

void RoutineScheduler::ResumeEndOfFrame() {
  ResumeWhere([&](const Routine::promise_type& p) {
    return p.wait == RoutineWait::EndOfFrame && _time.frameCount() >= p.minFrame;
  });
}

// Drops table entries only; Stop or Resume has already destroyed the frames of dead ones.
void RoutineScheduler::Compact() {
  std::erase_if(_entries, [](const Entry& e) { return e.dead; });
}

}  // namespace doz
