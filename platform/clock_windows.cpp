/*
 * Windows LocalTimeOf, through localtime_s filling a zeroed struct.
 */
#include "platform/clock.h"

namespace importador {

std::tm LocalTimeOf(std::time_t t) {
  std::tm local{};
  localtime_s(&local, &t);
  return local;
}

}  // namespace importador
