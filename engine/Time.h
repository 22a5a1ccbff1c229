#pragma once
// The clock of one client. During a fixed step deltaTime() reads as the fixed
// step, as game code expects.
#include <cstdint>

namespace doz {

class Time {
 public:
  float deltaTime() const { return _inFixed ? _fixedDeltaTime : _deltaTime; }
  float unscaledDeltaTime() const { return _unscaledDeltaTime; }
  float fixedDeltaTime() const { return _fixedDeltaTime; }
  void SetFixedDeltaTime(float v) { _fixedDeltaTime = v > 0.0001f ? v : 0.0001f; }
  float time() const { return static_cast<float>(_inFixed ? _fixedTime : _time); }
  double timeAsDouble() const { return _inFixed ? _fixedTime : _time; }
  float unscaledTime() const { return static_cast<float>(_unscaledTime); }
  double unscaledTimeAsDouble() const { return _unscaledTime; }
  float fixedTime() const { return static_cast<float>(_fixedTime); }
  uint64_t frameCount() const { return _frameCount; }
  float timeScale() const { return _timeScale; }
  void SetTimeScale(float v) { _timeScale = v < 0 ? 0 : v; }
  bool inFixedTimeStep() const { return _inFixed; }
  // A long frame runs at most this much game time (the rest is dropped).
  float maximumDeltaTime() const { return _maximumDeltaTime; }
  void SetMaximumDeltaTime(float v) { _maximumDeltaTime = v; }

 private:
  friend class App;
  float _deltaTime = 0;
  float _unscaledDeltaTime = 0;
  float _fixedDeltaTime = 0.02f;
  float _timeScale = 1.0f;
  float _maximumDeltaTime = 0.3333333f;
  double _time = 0;
  double _unscaledTime = 0;
  double _fixedTime = 0;
  double _fixedAccumulator = 0;
  uint64_t _frameCount = 0;
  bool _inFixed = false;
};

}  // namespace doz
