/*
 * Console support on POSIX, where the console needs no preparation.
 */
#include <unistd.h>

#include "import/console.h"

namespace importador {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Drops argv[0]; with argc 0 the list is empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareConsole() {}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace importador
