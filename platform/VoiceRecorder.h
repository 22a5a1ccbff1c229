#pragma once
// The player's voice recorder, as the push-to-talk key drives it: started once
// (and again whenever it stopped), then switched between transmitting and
// silent. One per client, in its App's services; headless runs get the null
// recorder, the desktop client installs its microphone one.
#include <memory>
#include <string_view>

namespace doz {

class App;

class VoiceRecorder {
 public:
  virtual ~VoiceRecorder() = default;
  virtual bool IsRecording() const = 0;
  // Opens the microphone (again, when it was closed meanwhile).
  virtual void StartRecording() = 0;
  // Transmitting: what the microphone hears goes to the room; silent: nothing does.
  virtual void SetTransmitEnabled(bool enabled) = 0;
  virtual bool IsTransmitEnabled() const = 0;
  // Asks the device for a permission the recorder lacks (the phone's microphone).
  virtual void RequestPermission(std::string_view permission) = 0;
};

// Records no sound and sends none: keeps the switch states, so headless
// clients and tests answer the key exactly as a real recorder would.
class NullVoiceRecorder : public VoiceRecorder {
 public:
  bool IsRecording() const override { return _recording; }
  void StartRecording() override { _recording = true; }
  void SetTransmitEnabled(bool enabled) override { _transmit = enabled; }
  bool IsTransmitEnabled() const override { return _transmit; }
  void RequestPermission(std::string_view) override { ++_permissionRequests; }
  int PermissionRequests() const { return _permissionRequests; }

 private:
  int _permissionRequests = 0;
  bool _recording = false;
  bool _transmit = false;
};

// The permission the recorder needs on a phone.
inline constexpr std::string_view MicrophonePermission = "android.permission.RECORD_AUDIO";

// The recorder's side of the push-to-talk key, the same for every character:
// pressed asks for the microphone when the device has not granted it, opens
// the recorder when it is not recording and starts transmitting; released
// falls silent. The character shows its speaker icon itself.
void PushToTalk(App& app, bool pressed);

// The client's recorder slot: the null recorder until a back-end is installed.
class VoiceService {
 public:
  static VoiceService& Of(App& app);
  VoiceRecorder& PrimaryRecorder() { return *_recorder; }
  void Install(std::unique_ptr<VoiceRecorder> recorder);

 private:
  std::unique_ptr<VoiceRecorder> _recorder = std::make_unique<NullVoiceRecorder>();
};

}  // namespace doz
