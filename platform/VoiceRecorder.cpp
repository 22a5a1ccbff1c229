#include "platform/VoiceRecorder.h"

#include "engine/App.h"

namespace doz {

Voice& Voice::Of(App& app) { return app.Services().GetOrEmplace<Voice>(); }

void Voice::Install(std::unique_ptr<VoiceRecorder> recorder) {
  if (recorder) _recorder = std::move(recorder);
}

}  // namespace doz
