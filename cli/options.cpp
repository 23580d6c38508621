/*
 * Turns the words of the command line into a CliOptions, refusing unknown options, empty values,
 * repeated options and options that ask for different tasks. ParseOptions walks the words once. It
 * splits "--name=value" and records each option's canonical name in `seen`. A value option takes
 * its value from after '=' or from the next word, through take_value. Once the walk is done,
 * --forcar without --desfazer is refused, and Clash checks `seen` pair by pair against TaskOf.
 * kFileOptions maps each file option to its slot in export_files.
 */
#include "cli/options.h"

#include <cstddef>
#include <string_view>

#include "importador_version.h"

namespace importador {

const char kVersion[] = IMPORTADOR_VERSION;

const char kUsage[] =
    "importador-cli, versão " IMPORTADOR_VERSION
    "\n"
    "\n"
    "Uso: importador-cli [opções]\n"
    "\n"
    "Carrega os arquivos de exportação da folha de pagamento nas tabelas do ponto.\n"
    "Cada arquivo informado substitui todo o conteúdo da sua tabela; se algo falhar,\n"
    "a tabela fica exatamente como estava. As etapas seguem sempre a ordem abaixo;\n"
    "a tabela de um arquivo não informado não é alterada.\n"
    "\n"
    "  --funcionarios ARQ   funcionários -> funciona.dbf (na pasta do arquivo ARQ)\n"
    "  --secoes ARQ         seções       -> secao.dbf    (na pasta de dados)\n"
    "  --funcoes ARQ        funções      -> FUNCAO.dbf   (na pasta de dados)\n"
    "  --sindicatos ARQ     sindicatos   -> sindicat.dbf (na pasta do arquivo ARQ)\n"
    "  --dados PASTA        pasta de dados da empresa (no Windows, por padrão:\n"
    "                       unidade do programa + \\FOLHA\\FIRMA1)\n"
    "  --verificar          apenas confere os arquivos contra as tabelas, sem alterar\n"
    "                       nada, e lista todas as linhas com problema\n"
    "  --separador-decimal C\n"
    "                       separador decimal dos valores (padrão: o das configurações\n"
    "                       regionais)\n"
    "  --mostrar TABELA     mostra a estrutura e os registros de uma tabela .dbf\n"
    "  --desfazer TABELA    desfaz a última importação de uma tabela .dbf: volta o\n"
    "                       conteúdo que ela tinha antes (guardado ao lado dela como\n"
    "                       TABELA.anterior); recusado se outro programa alterou a\n"
    "                       tabela depois da importação\n"
    "  --forcar             com --desfazer: desfaz mesmo assim, perdendo o que outro\n"
    "                       programa alterou depois da importação\n"
    "  --help               mostra esta ajuda\n"
    "  --version            mostra a versão do programa\n"
    "\n"
    "Cada opção vale uma vez. --mostrar, --desfazer (com --forcar), --help e a importação\n"
    "(ou --verificar) são tarefas diferentes: informe uma de cada vez.\n"
    "\n"
    "Código de saída: 0 sucesso; 1 falha na importação ou problemas encontrados;\n"
    "2 uso incorreto.\n";

namespace {

// Pairs a file option with the slot of CliOptions::export_files its value goes to.
struct ValueOption {
  const char* name;
  int stage;  // index into export_files, or -1
};

// The stages run 0 to 3, one per entry of the four-element export_files array.
constexpr ValueOption kFileOptions[] = {
    {"--funcionarios", 0},
    {"--secoes", 1},
    {"--funcoes", 2},
    {"--sindicatos", 3},
};

// What each option asks for. Options of different tasks cannot go together: only one of the
// tasks would be done, and the operator would not know which.
enum class Task { kAny, kImport, kShow, kUndo, kHelp };

// Only --version, which fits alongside any task, falls through to kAny here. Unknown names never
// reach Clash, because ParseOptions refuses them first.
Task TaskOf(const std::string& option) {
  if (option == "--mostrar") return Task::kShow;
  if (option == "--desfazer" || option == "--forcar") return Task::kUndo;
  if (option == "--help") return Task::kHelp;
  if (option == "--dados" || option == "--separador-decimal" || option == "--verificar")
    return Task::kImport;
  for (const ValueOption& o : kFileOptions)
    if (option == o.name) return Task::kImport;
  return Task::kAny;
}

// The first two of `seen` (options in the order given) that ask for different tasks.
bool Clash(const std::vector<std::string>& seen, std::string* error) {
  // Pairs are tried in the order given, so the message names the earliest clash. For example,
  // "--mostrar t --funcoes f --help" reports --mostrar and --funcoes.
  for (size_t a = 0; a < seen.size(); a++) {
    for (size_t b = a + 1; b < seen.size(); b++) {
      Task ta = TaskOf(seen[a]), tb = TaskOf(seen[b]);
      // An option of kAny never clashes, nor do two options of the same task.
      if (ta == Task::kAny || tb == Task::kAny || ta == tb) continue;
      *error = "as opções " + seen[a] + " e " + seen[b] +
               " não podem ser usadas juntas: cada uma pede uma tarefa diferente; use uma de "
               "cada vez";
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error) {
  // Each option as first given: a second one is refused, as are options that ask for
  // different things (one of them would be silently dropped).
  std::vector<std::string> seen;
  for (size_t i = 0; i < args.size(); i++) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only words starting with "--" are split, at the first '='. "--dados=C:\a=b" gives the name
    // "--dados" and the value "C:\a=b".
    size_t eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Uses the '=' value when there is one. Otherwise it consumes the next word, advancing i so
    // the loop skips it, even when that word starts with "--". An empty value is refused in both
    // forms.
    auto take_value = [&](std::string* out) {
      if (!value) {
        if (i + 1 >= args.size()) {
          *error = "a opção " + name + " precisa de um valor";
          return false;
        }
        value = args[++i];
      }
      if (value->empty()) {
        *error = "a opção " + name + " precisa de um valor";
        return false;
      }
      *out = *value;
      return true;
    };

    // Duplicates are checked before meaning, so "-h --help" is refused as a repeat. A word not
    // starting with "--", other than "-h", is never recorded and ends as an unknown option.
    if (name.rfind("--", 0) == 0 || name == "-h") {
      const std::string canonical = name == "-h" ? "--help" : name;
      for (const std::string& s : seen) {
        if (s == canonical) {
          *error = "a opção " + canonical + " foi dada mais de uma vez; informe-a só uma vez";
          return false;
        }
      }
      seen.push_back(canonical);
    }
    if (name == "--help" || name == "-h") {
      options->help = true;
      continue;
    }
    // A flag given with "=value", such as "--verificar=1", skips these branches and is refused
    // below as an unknown option, with the whole word in the message.
    if (name == "--version" && !value) {
      options->version = true;
      continue;
    }
    if (name == "--verificar" && !value) {
      options->verify = true;
      continue;
    }
    if (name == "--forcar" && !value) {
      options->force = true;
      continue;
    }
    bool known = false;
    for (const ValueOption& o : kFileOptions) {
      if (name != o.name) continue;
      known = true;
      if (!take_value(&options->export_files[static_cast<size_t>(o.stage)])) return false;
    }
    if (known) continue;
    if (name == "--dados") {
      std::string dir;
      if (!take_value(&dir)) return false;
      options->data_dir = dir;
    } else if (name == "--mostrar") {
      if (!take_value(&options->show_table)) return false;
    } else if (name == "--desfazer") {
      if (!take_value(&options->undo_table)) return false;
    } else if (name == "--separador-decimal") {
      std::string sep;
      if (!take_value(&sep)) return false;
      // Exactly one byte below 0x80 is accepted. A multibyte UTF-8 character cannot fit the single
      // char decimal_separator holds.
      if (sep.size() != 1 || static_cast<unsigned char>(sep[0]) >= 0x80) {
        *error = "o separador decimal deve ser um único caractere";
        return false;
      }
      options->decimal_separator = sep[0];
    } else {
      *error = "opção desconhecida: " + args[i];
      return false;
    }
  }
  // This is checked after the walk, so the order of --forcar and --desfazer on the line does not
  // matter.
  if (options->force && options->undo_table.empty()) {
    *error = "--forcar só vale com --desfazer";
    return false;
  }
  // Clash runs last, so a repeated, unknown or valueless option is reported before a clash of
  // tasks.
  return !Clash(seen, error);
}

}  // namespace importador
