/*
 * Builds the refusal of a key repeated in a primary or candidate tag, turning both record numbers
 * into export line numbers through RecordLines.
 */
#include "import/repeated_key.h"

#include "platform/file.h"

namespace importador {

ImportError RepeatedKeyFailure(const RepeatedKey& repeat, const std::string& table_path,
                               const std::string& export_path, const RecordLines& lines) {
  const uint64_t first = lines.LineOf(repeat.first_record);
  const uint64_t second = lines.LineOf(repeat.second_record);
  // AbsolutePath gives the operator the table's full location, whatever folder the stage's table
  // name was relative to.
  std::string message = "A etiqueta " + repeat.tag + " do índice de " + AbsolutePath(table_path) +
                        " é chave primária ou candidata e não admite chaves repetidas, mas a "
                        "chave \"" +
                        repeat.key + "\" se repete: linha " + std::to_string(first) + " e linha " +
                        std::to_string(second) +
                        " do arquivo de exportação. Corrija o arquivo e importe de novo; a "
                        "tabela não foi alterada";
  return ImportError(message, export_path, second, "");
}

}  // namespace importador
