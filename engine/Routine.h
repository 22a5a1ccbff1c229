#pragma once
// Routines: C++20 coroutines run by the frame loop. A routine is started on a
// component, runs at once until its first co_await, and ends with its
// component (or when its object is deactivated, or when stopped).
//
//   Routine Blink() { for (;;) { co_await Wait(0.5f); Toggle(); } }
//   StartRoutine(Blink());
//
// A routine may co_await another routine; the outer one goes on when the
// inner one ends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace doz {

class RoutineScheduler;
class Time;

enum class RoutineWait { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    RoutineScheduler* scheduler = nullptr;
    // The routine that awaits this one, and the root of the chain.
    Handle parent;
    promise_type* root = this;
    Handle leaf;  // meaningful on the root: the innermost running routine
    RoutineWait wait = RoutineWait::None;
    double resumeAt = 0;
    uint64_t minFrame = 0;
    std::function<bool()> until;
    std::exception_ptr exception;
  };

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_h) _h.destroy();
      _h = std::exchange(o._h, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (_h) _h.destroy();
  }

  Handle Release() { return std::exchange(_h, {}); }
  bool Valid() const { return static_cast<bool>(_h); }

  // Awaiting a routine runs it inside the caller's chain.
  bool await_ready() const noexcept { return !_h || _h.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

 private:
  Handle _h;
};

// The awaitables. Each suspends the innermost routine of a chain.
struct WaitAwaiter {
  RoutineWait kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// Resumes once `seconds` of scaled time have passed (never in the same frame).
inline WaitAwaiter Wait(float seconds) { return {RoutineWait::Seconds, seconds, {}}; }
// Like Wait, in unscaled time.
inline WaitAwaiter WaitRealtime(float seconds) { return {RoutineWait::SecondsRealtime, seconds, {}}; }
// Resumes in the routine step of the next frame.
inline WaitAwaiter NextFrame() { return {RoutineWait::NextFrame, 0, {}}; }
// Resumes after this frame's LateUpdate.
inline WaitAwaiter EndOfFrame() { return {RoutineWait::EndOfFrame, 0, {}}; }
// Resumes in the first routine step where the predicate holds.
inline WaitAwaiter WaitUntil(std::function<bool()> p) { return {RoutineWait::Until, 0, std::move(p)}; }

using RoutineId = uint64_t;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : _time(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first suspension; returns 0 if it already ended.
  // onError receives the message of an exception that escaped the routine.
  RoutineId Start(ObjectId owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(ObjectId owner);
  bool IsRunning(RoutineId id) const;
  size_t Count() const;
  size_t CountFor(ObjectId owner) const;

  // The two steps of the frame loop.
  void ResumeFrameWaits();
  void ResumeEndOfFrame();

  std::function<void(const std::string&)> onError;

  // Used by the awaitables.
  void Suspend(Routine::promise_type& leaf, RoutineWait kind, double seconds, std::function<bool()> until);

 private:
  struct Entry {
    RoutineId id;
    ObjectId owner;
    Routine::Handle root;
    bool dead = false;
  };
  bool Ready(const Routine::promise_type& p) const;
  template <class Pred>
  void ResumeWhere(Pred&& ready);
  void Resume(size_t index);
  void Compact();

  const Time& _time;
  std::vector<Entry> _entries;
  RoutineId _nextId = 0;
  // Routines mid-resume (a routine may start another), and which of them were
  // asked to stop while running.
  std::vector<RoutineId> _running;
  std::vector<RoutineId> _stopRequested;
  int _depth = 0;
};

}  // namespace doz
