// Failures of the table engine. Every failure the operator may see is a TableError whose
// what() is the exact message text (UTF-8).
#ifndef IMPORTADOR_TABLES_ERROR_H_
#define IMPORTADOR_TABLES_ERROR_H_

#include <stdexcept>
#include <string>

namespace importador {

class TableError : public std::runtime_error {
 public:
  explicit TableError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace importador

#endif  // IMPORTADOR_TABLES_ERROR_H_
