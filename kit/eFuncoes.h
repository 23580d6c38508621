// Text helpers of the shared library (unit eFuncoes). Texts are byte strings in the ANSI code
// page, one byte a character. None of them fails.
#ifndef IMPORTADOR_KIT_EFUNCOES_H_
#define IMPORTADOR_KIT_EFUNCOES_H_

#include <string>
#include <string_view>

#include "kit/bytes.h"

namespace importador {

// The number of characters of `text`.
int Tamanho(std::string_view text);

// `text` without its trailing and then its leading characters of code 32 or less (blanks,
// tabs and every other control character alike). The result is a view into `text`.
inline std::string_view TiraEspacos(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  // Fields are mostly padded with blanks: those go eight at a time. Measured: 6 to 7% of the
  // import's CPU time without index at 1,000,000 employee lines (two runs, load 7 to 10).
  size_t end = DropTrailingWordsOf(text.data(), text.size(), ' ');
  while (end > 0 && blank(text[end - 1])) end--;
  size_t begin = 0;
  while (begin < end && blank(text[begin])) begin++;
  return text.substr(begin, end - begin);
}

// `count` copies of `ch`; empty when `count` is 0 or negative.
std::string Replica(char ch, int count);

// Right-justifies `text` in `width` characters: t = the first `width` characters of `text`,
// then blanks for width - Tamanho(t) followed by TiraEspacos(t). The blanks are counted
// before t is trimmed, so a t that ends in blanks gives a result shorter than `width`.
std::string AlinhaDireita(std::string_view text, int width);
// The same into *out, whose room is kept from call to call.
void AlinhaDireita(std::string_view text, int width, std::string* out);

}  // namespace importador

#endif  // IMPORTADOR_KIT_EFUNCOES_H_
