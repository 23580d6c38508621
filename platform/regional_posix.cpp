#include <clocale>
#include <string>

#include "platform/regional.h"

namespace importador {

char RegionalDecimalSeparator() {
  // Only peek at the user's numeric locale: the rest of the program formats numbers itself
  // and must keep the "C" locale.
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = current != nullptr ? current : "C";
  char separator = '.';
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && point[0] != '\0' && point[1] == '\0') separator = point[0];
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  return separator;
}

std::string ExecutablePathWithDrive() {
  return std::string();
}

}  // namespace importador
