#pragma once

// Seconds since 1970 as a UTC calendar date and time, by arithmetic alone:
// no time zone, no C library call that differs between platforms.

#include <chrono>
#include <cstdint>

namespace orvanta {

struct UtcTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

inline UtcTime utcTime(std::int64_t secondsSince1970) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{secondsSince1970}};
  const sys_days date = floor<days>(instant);
  const year_month_day ymd{date};
  const hh_mm_ss clock{instant - date};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<int>(clock.seconds().count())};
}

}  // namespace orvanta
