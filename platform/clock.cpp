/*
 * Gives the program one shared system clock, built on first use and read through LocalTimeOf.
 */
#include "platform/clock.h"

namespace importador {

namespace {

class SystemTimeClock : public Clock {
 public:
  LocalTime Now() const override {
    std::tm t = LocalTimeOf(std::time(nullptr));
    // std::tm counts years from 1900 and months from 0: tm_year 126, tm_mon 0 give year 2026,
    // month 1.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  }
};

}  // namespace

const Clock& SystemClock() {
  static const SystemTimeClock clock;
  return clock;
}

}  // namespace importador
