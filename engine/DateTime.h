#pragma once
// Moments of wall-clock time (a lootbox opening, a boost activation) and their
// text form in the store. A moment counts 100 ns ticks from 1 January of year 1,
// 00:00:00; the text is one invariant format so a change of the device's
// culture can never make a stored moment unreadable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace doz {

struct DateTime {
  static constexpr int64_t TicksPerSecond = 10'000'000;
  int64_t ticks = 0;

  static constexpr DateTime MinValue() { return DateTime{0}; }
  // A civil date and time (no range check beyond what Parse accepts).
  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  DateTime AddSeconds(double seconds) const;
  auto operator<=>(const DateTime&) const = default;
};

// Seconds from `from` to `to` (negative when `to` is earlier).
double SecondsBetween(DateTime from, DateTime to);

// "yyyy-MM-dd HH:mm:ss", for example "0001-01-01 00:00:00" for the minimum date.
std::string FormatDateTime(DateTime moment);
// Reads exactly what FormatDateTime writes; none for anything else.
std::optional<DateTime> ParseDateTime(std::string_view text);

}  // namespace doz
