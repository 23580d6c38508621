// UTF-8, the encoding of every text the program shows or is given by the system (messages,
// paths, arguments). Table and export bytes stay in the ANSI code page (platform/codepage.h).
#ifndef IMPORTADOR_KIT_UTF8_H_
#define IMPORTADOR_KIT_UTF8_H_

#include <string>
#include <string_view>

namespace importador {

// Appends the UTF-8 form of `cp` (at most U+10FFFF) to *out.
inline void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the well-formed sequence of two to four bytes at s[*i] into *cp and moves *i past
// it. False, with nothing moved, when no such sequence starts there (an ASCII byte included).
inline bool DecodeUtf8(std::string_view s, size_t* i, char32_t* cp) {
  const unsigned char lead = static_cast<unsigned char>(s[*i]);
  const size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                  : 0;
  if (n == 0 || *i + n > s.size()) return false;
  char32_t value = lead & (0x7F >> n);
  for (size_t k = 1; k < n; k++) {
    const unsigned char c = static_cast<unsigned char>(s[*i + k]);
    if ((c & 0xC0) != 0x80) return false;
    value = (value << 6) | (c & 0x3F);
  }
  *cp = value;
  *i += n;
  return true;
}

}  // namespace importador

#endif  // IMPORTADOR_KIT_UTF8_H_
