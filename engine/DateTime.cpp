/*
 * Converts between tick counts, civil dates and fixed-width text with integer calendar arithmetic,
 * using no time zone or locale. Parsing checks layout and ranges before calling FromCivil, which
 * takes its numbers unchecked. Formatting goes the other way, splitting ticks into days and
 * seconds of the day and passing the days to CivilFromDays. Both directions count 0001-01-01 as
 * day 0.
 */
#include "engine/DateTime.h"

#include <fmt/format.h>

#include <cmath>

namespace doz {

namespace {
// Days from 0001-01-01 of a proleptic Gregorian date (civil-from-days inverse).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March so that the leap day falls last: 0001-01-01 becomes year 0 with
  // doy 306, and 306 - 719468 + 719162 gives day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719162 = days from 0001-01-01 to 1970-01-01; the formula counts from 1970.
  return era * 146097 + doe - 719468 + 719162;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  int64_t z = days - 719162 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing: doe 1460, a 29 February, gives 1459 / 365
  // = 3, where 1460 / 365 would begin year 4 a day early.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Accepts digits only, so signs and spaces fail; after a failure out may hold a partial value.
bool ReadNumber(std::string_view text, size_t pos, size_t len, int& out) {
  if (pos + len > text.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}
}  // namespace

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
  int64_t days = DaysFromCivil(year, month, day);
  int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return DateTime{seconds * TicksPerSecond};
}

DateTime DateTime::AddSeconds(double seconds) const {
  return DateTime{ticks + static_cast<int64_t>(std::llround(seconds * static_cast<double>(TicksPerSecond)))};
}

double SecondsBetween(DateTime from, DateTime to) {
  return static_cast<double>(to.ticks - from.ticks) / static_cast<double>(DateTime::TicksPerSecond);
}

std::string FormatDateTime(DateTime moment) {
  int64_t total = moment.ticks / DateTime::TicksPerSecond;
  // Division truncates toward zero, so negative ticks need rounding down: -1 tick becomes second
  // -1, which is day -1 at 23:59:59.
  if (moment.ticks < 0 && moment.ticks % DateTime::TicksPerSecond != 0) --total;
  int64_t days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
  int64_t secs = total - days * 86400;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, secs / 3600, (secs / 60) % 60, secs % 60);
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  // yyyy-MM-dd HH:mm:ss
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  int y, mo, d, h, mi, s;
  if (!ReadNumber(text, 0, 4, y) || !ReadNumber(text, 5, 2, mo) || !ReadNumber(text, 8, 2, d) ||
      !ReadNumber(text, 11, 2, h) || !ReadNumber(text, 14, 2, mi) || !ReadNumber(text, 17, 2, s))
    return std::nullopt;
  // The month is checked before DaysInMonth uses it as an index; 2023-02-29 fails because 29 > 28.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return DateTime::FromCivil(y, mo, d, h, mi, s);
}

}  // namespace doz
