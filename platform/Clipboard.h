#pragma once
// The system clipboard as the game reaches it: the private key's Copy puts
// text on it, the private game panel reads it back (also when the window
// regains focus, the moment a player may have copied a key elsewhere). One
// per client, in its App's services; headless clients and tests get the
// device's in-process text, the desktop client installs SDL's.
#include <memory>
#include <string>

#include "engine/Event.h"

namespace doz {

class App;

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

// The client's Device().clipboard: no system behind it.
class DeviceClipboard : public Clipboard {
 public:
  explicit DeviceClipboard(App& app) : _app(app) {}
  std::string GetText() const override;
  void SetText(const std::string& text) override;

 private:
  App& _app;
};

class ClipboardService {
 public:
  explicit ClipboardService(App& app) : _clipboard(std::make_unique<DeviceClipboard>(app)), _app(app) {}
  static ClipboardService& Of(App& app);
  Clipboard& Get() { return *_clipboard; }
  // Null puts the device's clipboard back.
  void Install(std::unique_ptr<Clipboard> clipboard);
  // The window regained focus (raised by the platform): readers look again.
  Event<> FocusRegained;

 private:
  std::unique_ptr<Clipboard> _clipboard;
  App& _app;
};

}  // namespace doz
