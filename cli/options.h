// The command line of importador-cli.
#ifndef IMPORTADOR_CLI_OPTIONS_H_
#define IMPORTADOR_CLI_OPTIONS_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace importador {

struct CliOptions {
  std::optional<std::string> data_dir;
  std::array<std::string, 4> export_files;  // by stage; "" when not given
  bool verify = false;
  std::optional<char> decimal_separator;
  std::string show_table;
  std::string undo_table;  // --desfazer
  bool force = false;      // --forcar
  bool help = false;
  bool version = false;  // --version
};

extern const char kUsage[];
// The release's version (the VERSION file), as --version prints it.
extern const char kVersion[];

// Returns false with *error (in Portuguese) when the command line is not valid.
bool ParseOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

}  // namespace importador

#endif  // IMPORTADOR_CLI_OPTIONS_H_
