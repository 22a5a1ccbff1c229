/*
 * Checks that dates and their text form convert both ways without loss, and that other shapes or
 * impossible dates give no value.
 */
#include <gtest/gtest.h>

#include "engine/DateTime.h"

namespace doz {
namespace {

TEST(DateTimeText, RoundTripsAndRefusesWhatItDidNotWrite) {
  EXPECT_EQ(FormatDateTime(DateTime::MinValue()), "0001-01-01 00:00:00");
  DateTime leap = DateTime::FromCivil(2024, 2, 29, 23, 59, 58);
  EXPECT_EQ(FormatDateTime(leap), "2024-02-29 23:59:58");
  EXPECT_EQ(ParseDateTime(FormatDateTime(leap)), leap);
  EXPECT_EQ(ParseDateTime("0001-01-01 00:00:00"), DateTime::MinValue());
  // Range counts as well as shape: 2023 has no February 29, and the last entry is spoiled only by
  // its trailing space.
  for (const char* bad : {"", "14.03.2026 12:00:00", "2023-02-29 10:00:00", "2026-13-01 00:00:00",
                          "2026-01-01 24:00:00", "2026-01-01T00:00:00", "2026-01-01 00:00:00 "})
    EXPECT_FALSE(ParseDateTime(bad).has_value()) << bad;
  EXPECT_DOUBLE_EQ(SecondsBetween(DateTime::FromCivil(1999, 12, 31, 23, 59, 0), DateTime::FromCivil(2000, 1, 1)), 60.0);
}

}  // namespace
}  // namespace doz
