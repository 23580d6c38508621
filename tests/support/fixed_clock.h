// A clock that always tells the same time, so that tests get the same files every run.
#ifndef IMPORTADOR_TESTS_SUPPORT_FIXED_CLOCK_H_
#define IMPORTADOR_TESTS_SUPPORT_FIXED_CLOCK_H_

#include "platform/clock.h"

namespace importador {

class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime at) : at_(at) {}
  LocalTime Now() const override { return at_; }

 private:
  LocalTime at_;
};

}  // namespace importador

#endif  // IMPORTADOR_TESTS_SUPPORT_FIXED_CLOCK_H_
