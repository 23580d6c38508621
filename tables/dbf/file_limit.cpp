/*
 * Formats the operator's message for a table file that would outgrow its size limit, with the
 * sizes written as dot-grouped digits.
 */
#include "tables/dbf/file_limit.h"

#include "platform/file.h"

namespace importador {

std::string GroupedNumber(uint64_t n) {
  std::string digits = std::to_string(n), grouped;
  for (size_t i = 0; i < digits.size(); i++) {
    // A point goes before each digit whose remaining digit count is a multiple of three: 1234567
    // becomes 1.234.567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  return grouped;
}

std::string FileLimitMessage(const std::string& file, uint64_t size, uint64_t limit,
                             const std::string& when) {
  std::string limit_text = GroupedNumber(limit) + " bytes";
  // Only the exact FoxPro limit gets the 2 GB note.
  if (limit == kMaxTableFileSize) limit_text += " (2 GB)";
  return "O arquivo " + AbsolutePath(file) + " chegaria a " + GroupedNumber(size) + " bytes " +
         when + ", mais do que os " + limit_text +
         " que um arquivo de tabela FoxPro pode ter: o sistema de ponto não conseguiria abri-lo. "
         "A importação parou e a tabela ficou como estava. Confira se o arquivo de exportação é "
         "o certo; se for, ele tem registros demais para esta tabela";
}

}  // namespace importador
