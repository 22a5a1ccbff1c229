#pragma once
// The player's voice recorder, as the push-to-talk key drives it: recording
// keeps the microphone open, transmitting sends what it hears to the room.
// The desktop records through SDL2 and Opus; headless clients use the null
// recorder, which only keeps the switches.
#include <memory>

#include "engine/App.h"

namespace doz {

class VoiceRecorder {
 public:
  virtual ~VoiceRecorder() = default;
  virtual bool IsRecording() const = 0;
  // (Re)opens the microphone; false when there is none or it is not allowed.
  virtual bool RestartRecording() = 0;
  virtual void StopRecording() = 0;
  virtual bool TransmitEnabled() const = 0;
  virtual void SetTransmitEnabled(bool on) = 0;
};

class NullVoiceRecorder : public VoiceRecorder {
 public:
  bool IsRecording() const override { return _recording; }
  bool RestartRecording() override { return _recording = true; }
  void StopRecording() override { _recording = false; }
  bool TransmitEnabled() const override { return _transmit; }
  void SetTransmitEnabled(bool on) override { _transmit = on; }

 private:
  bool _recording = false;
  bool _transmit = false;
};

// The client's recorder: the one the platform installed (the desktop's), else
// a null one made on first use.
struct VoiceService {
  std::unique_ptr<VoiceRecorder> recorder;
  static VoiceRecorder& Of(App& app) {
    auto& service = app.Services().GetOrEmplace<VoiceService>();
    if (!service.recorder) service.recorder = std::make_unique<NullVoiceRecorder>();
    return *service.recorder;
  }
  static void Install(App& app, std::unique_ptr<VoiceRecorder> r) {
    app.Services().GetOrEmplace<VoiceService>().recorder = std::move(r);
  }
};

}  // namespace doz
