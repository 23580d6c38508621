/*
 * POSIX LocalTimeOf, through the reentrant localtime_r, so concurrent callers share no static
 * buffer.
 */
#include "platform/clock.h"

namespace importador {

std::tm LocalTimeOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace importador
