/*
 * Measures, repeats and right-justifies byte texts; the output form of AlinhaDireita fills the
 * caller's string, so repeated calls reuse its storage.
 */
#include "kit/eFuncoes.h"

namespace importador {

int Tamanho(std::string_view text) {
  return static_cast<int>(text.size());
}

std::string Replica(char ch, int count) {
  return count > 0 ? std::string(static_cast<size_t>(count), ch) : std::string();
}

std::string AlinhaDireita(std::string_view text, int width) {
  std::string result;
  AlinhaDireita(text, width, &result);
  return result;
}

void AlinhaDireita(std::string_view text, int width, std::string* out) {
  // A width of 0 or less takes nothing from text, so the result is empty.
  std::string_view t = text.substr(0, width > 0 ? static_cast<size_t>(width) : 0);
  const int blanks = width - Tamanho(t);
  out->assign(blanks > 0 ? static_cast<size_t>(blanks) : 0, ' ');
  out->append(TiraEspacos(t));
}

}  // namespace importador
