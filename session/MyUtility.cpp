#include "session/MyUtility.h"

#include "engine/App.h"

namespace doz {

std::string MyUtility::GetRandomString(int length) { return GetRandomString(App::Current(), length); }

std::string MyUtility::GetRandomString(App& app, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    char c = static_cast<char>(app.ClockRandom().Range(97, 122));  // 'a' .. 'y'
    if (app.Random().Range(0, 2) == 0) c = static_cast<char>(c - 'a' + 'A');
    out.push_back(c);
  }
  return out;
}

void MyUtility::CopyToClipboard(const std::string& text) { App::Current().Device().clipboard = text; }
std::string MyUtility::GetClipboard() { return App::Current().Device().clipboard; }

MyUtility::Bytes MyUtility::JoinByteArrays(const std::vector<Bytes>& parts) {
  size_t total = 0;
  for (const Bytes& p : parts) total += p.size();
  Bytes out;
  out.reserve(total);
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

MyUtility::Bytes MyUtility::Slice(std::span<const uint8_t> source, int64_t start, int64_t length) {
  if (length < 1 || start < 0 || source.empty() || start + length > static_cast<int64_t>(source.size())) return {};
  return Bytes(source.begin() + start, source.begin() + start + length);
}

std::vector<MyUtility::Bytes> MyUtility::SplitByteArray(std::span<const uint8_t> bytes, const std::vector<int>& sizes) {
  std::vector<Bytes> out;
  out.reserve(sizes.size());
  int64_t offset = 0;
  for (int size : sizes) {
    out.push_back(Slice(bytes, offset, size));
    offset += size;
  }
  return out;
}

}  // namespace doz
