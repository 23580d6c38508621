// Blanks around texts. Only the blank (32) counts: tabs and other bytes are data in the
// fixed-width files and fields this program reads.
#ifndef IMPORTADOR_KIT_TEXT_H_
#define IMPORTADOR_KIT_TEXT_H_

#include <string_view>

namespace importador {

inline std::string_view TrimLeadingBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}
inline std::string_view TrimTrailingBlanks(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}
inline std::string_view TrimBlanks(std::string_view s) {
  return TrimTrailingBlanks(TrimLeadingBlanks(s));
}

}  // namespace importador

#endif  // IMPORTADOR_KIT_TEXT_H_
