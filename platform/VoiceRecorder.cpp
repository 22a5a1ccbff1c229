#include "platform/VoiceRecorder.h"

#include "engine/App.h"

namespace doz {

VoiceService& VoiceService::Of(App& app) { return app.Services().GetOrEmplace<VoiceService>(); }

void VoiceService::Install(std::unique_ptr<VoiceRecorder> recorder) {
  if (recorder) _recorder = std::move(recorder);
}

}  // namespace doz
