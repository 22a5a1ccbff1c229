/*
 * Reads and writes the text held by the app's device, and keeps one ClipboardService per app, made
 * on first use, whose clipboard Install can swap.
 */
#include "platform/Clipboard.h"

#include "engine/App.h"

namespace doz {

std::string DeviceClipboard::GetText() const { return _app.Device().clipboard; }
void DeviceClipboard::SetText(const std::string& text) { _app.Device().clipboard = text; }

ClipboardService& ClipboardService::Of(App& app) { return app.Services().GetOrEmplace<ClipboardService>(app); }

void ClipboardService::Install(std::unique_ptr<Clipboard> clipboard) {
  _clipboard = clipboard ? std::move(clipboard) : std::make_unique<DeviceClipboard>(_app);
}

}  // namespace doz
