#pragma once
// Small helpers of the session code: random letter strings, the clipboard,
// and joining and splitting byte arrays (the wire types are built with them).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace doz {

class App;

class MyUtility {
 public:
  using Bytes = std::vector<uint8_t>;

  // n letters from "a".."y" ("z" never occurs), each upper-cased on a coin
  // toss; letters and tosses come from the system's random source (private
  // keys are made with it).
  static std::string GetRandomString(int length);
  static std::string GetRandomString(App& app, int length);

  static void CopyToClipboard(const std::string& text);
  static std::string GetClipboard();

  // The parts one after the other.
  static Bytes JoinByteArrays(const std::vector<Bytes>& parts);
  // One piece per size, taken consecutively from offset 0. A slice shorter
  // than 1, starting before 0, running past the end or of an empty source is
  // empty; otherwise it is the bytes it covers.
  static std::vector<Bytes> SplitByteArray(std::span<const uint8_t> bytes, const std::vector<int>& sizes);
  static Bytes Slice(std::span<const uint8_t> source, int64_t start, int64_t length);
};

}  // namespace doz
