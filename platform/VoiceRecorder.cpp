/*
 * Turns the push-to-talk key into calls on the client's one recorder, held by VoiceService.
 */
#include "platform/VoiceRecorder.h"

#include "engine/App.h"

namespace doz {

VoiceService& VoiceService::Of(App& app) { return app.Services().GetOrEmplace<VoiceService>(); }

void PushToTalk(App& app, bool pressed) {
  VoiceRecorder& recorder = VoiceService::Of(app).PrimaryRecorder();
  if (pressed) {
    if (!app.Device().microphonePermission) recorder.RequestPermission(MicrophonePermission);
    if (!recorder.IsRecording()) recorder.StartRecording();
    recorder.SetTransmitEnabled(true);
  } else {
    // Recording stays on, so the next press only has to switch transmitting back on.
    recorder.SetTransmitEnabled(false);
  }
}

void VoiceService::Install(std::unique_ptr<VoiceRecorder> recorder) {
  // Null is ignored: PrimaryRecorder dereferences the slot unchecked.
  if (recorder) _recorder = std::move(recorder);
}

}  // namespace doz
