// Letter case of ASCII letters only. Names in table headers, index expressions, file names
// and options compare this way; bytes above 127 (the code page's own letters) stay as they are.
#ifndef IMPORTADOR_KIT_ASCII_H_
#define IMPORTADOR_KIT_ASCII_H_

#include <string>
#include <string_view>

namespace importador {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}
inline bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

inline std::string AsciiUppered(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

}  // namespace importador

#endif  // IMPORTADOR_KIT_ASCII_H_
