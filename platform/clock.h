// The local date and time. Tables stamp their headers and undo records with it, and read
// two-number years by its year; tests fix it to get the same files every run.
#ifndef IMPORTADOR_PLATFORM_CLOCK_H_
#define IMPORTADOR_PLATFORM_CLOCK_H_

#include <ctime>

namespace importador {

struct LocalTime {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The system's clock in the user's time zone.
const Clock& SystemClock();

// The local time (user's time zone) of `t`. One implementation per platform.
std::tm LocalTimeOf(std::time_t t);

}  // namespace importador

#endif  // IMPORTADOR_PLATFORM_CLOCK_H_
