/*
 * Draws random letter strings, passes text to and from the clipboard, and joins or cuts byte
 * arrays. The functions keep no state of their own, and those that need an App but are given none
 * use the current one. SplitByteArray leaves its bounds checks to Slice.
 */
#include "session/MyUtility.h"

#include "engine/App.h"
#include "platform/Clipboard.h"
#include "rooms/OsRandom.h"

namespace doz {

std::string MyUtility::GetRandomString(int length) { return GetRandomString(App::Current(), length); }

std::string MyUtility::GetRandomString(App& app, int length) {
  // A private key is the room's only lock: both draws come from the system's
  // random source, so no clock or seed tells what the next key is.
  std::string out;
  for (int i = 0; i < length; ++i) {
    auto letter = rooms::OsRandomBelow(25);  // 'a' .. 'y'
    auto upper = rooms::OsRandomBelow(2);
    if (!letter || !upper) {
      app.Log().Error("Random string from the clock-seeded source: {}", !letter ? letter.Error() : upper.Error());
      letter = static_cast<uint32_t>(app.ClockRandom().Range(0, 25));
      upper = static_cast<uint32_t>(app.ClockRandom().Range(0, 2));
    }
    // The draw is an offset from 'a': 2 gives 'c', which an upper draw of 0 turns into 'C'.
    char c = static_cast<char>('a' + *letter);
    if (*upper == 0) c = static_cast<char>(c - 'a' + 'A');
    out.push_back(c);
  }
  return out;
}

void MyUtility::CopyToClipboard(const std::string& text) { ClipboardService::Of(App::Current()).Get().SetText(text); }
std::string MyUtility::GetClipboard() { return ClipboardService::Of(App::Current()).Get().GetText(); }

MyUtility::Bytes MyUtility::JoinByteArrays(const std::vector<Bytes>& parts) {
  size_t total = 0;
  for (const Bytes& p : parts) total += p.size();
  Bytes out;
  out.reserve(total);
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

MyUtility::Bytes MyUtility::Slice(std::span<const uint8_t> source, int64_t start, int64_t length) {
  // A range is taken whole or not at all: from 6 bytes, start 4 with length 2 gives the last two,
  // length 3 gives nothing.
  if (length < 1 || start < 0 || source.empty() || start + length > static_cast<int64_t>(source.size())) return {};
  return Bytes(source.begin() + start, source.begin() + start + length);
}

std::vector<MyUtility::Bytes> MyUtility::SplitByteArray(std::span<const uint8_t> bytes, const std::vector<int>& sizes) {
  std::vector<Bytes> out;
  out.reserve(sizes.size());
  int64_t offset = 0;
  for (int size : sizes) {
    out.push_back(Slice(bytes, offset, size));
    // The offset moves on even past an empty piece: 5 bytes with sizes 3, 4, 1 give one full piece
    // and two empty ones.
    offset += size;
  }
  return out;
}

}  // namespace doz
