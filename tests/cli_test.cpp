// importador-cli as scripts use it: what it prints and the exit code it ends with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "import/data_dir.h"
#include "kit/coding.h"
#include "tables/table_reader.h"
#include "tests/support/test_files.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace importador {
namespace {

namespace fs = std::filesystem;

// Windows writes line ends as CR LF to files.
std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

struct Result {
  int exit_code;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopyFixture("ponto", root());
    for (const char* f : {"funcionarios.txt", "secoes.txt", "funcoes.txt", "sindicatos.txt"}) {
      testing::CopyFixture(std::string("ponto-export/") + f, root() / "export" / f);
    }
  }

  fs::path root() const { return dir_.path() / "ponto"; }
  // In the system's own spelling, as messages show paths.
  std::string Path(const std::string& relative) const {
    return (root() / relative).make_preferred().string();
  }

  Result Run(const std::vector<std::string>& args) {
    std::string out = dir_ / "out.txt", err = dir_ / "err.txt";
    std::string command = "\"";
    command += testing::HostPath(IMPORTADOR_CLI).string();
    command += '"';
    for (const std::string& a : args) command += " \"" + a + "\"";
    command += " > \"" + out + "\" 2> \"" + err + "\"";
#ifdef _WIN32
    command = "\"" + command + "\"";  // cmd /c strips one pair of quotes around the whole line
    int code = std::system(command.c_str());
#else
    int status = std::system(command.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {code, WithoutCr(testing::ReadFile(out)), WithoutCr(testing::ReadFile(err))};
  }

  testing::ScratchDir dir_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(CliTest, ImportsEveryGivenFile) {
  Result r =
      Run({"--dados", Path("FOLHA/FIRMA1"), "--funcionarios", Path("export/funcionarios.txt"),
           "--funcoes", Path("export/funcoes.txt"), "--separador-decimal", ","});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "funciona.dbf: 10 registro(s) carregado(s)")) << r.out;
  EXPECT_TRUE(Contains(r.out, "secao.dbf: nenhum arquivo informado")) << r.out;
  EXPECT_TRUE(Contains(r.out, "FUNCAO.dbf: 5 registro(s) carregado(s)")) << r.out;
  EXPECT_TRUE(r.out.ends_with("Importação Realizada com Sucesso!\n")) << r.out;
  EXPECT_EQ(TableReader(Path("export/funciona.dbf")).record_count(), 10u);
  EXPECT_EQ(TableReader(Path("FOLHA/FIRMA1/secao.dbf")).record_count(), 0u);
}

// An import undone by the batch tool: refused, with the hint to force it, while the table
// holds a change made after the import; forced, the table is back as before the import.
TEST_F(CliTest, UndoRefusesAChangedTableUntilForced) {
  const std::string dbf = Path("export/funciona.dbf");
  const std::string before = testing::ReadFile(dbf);
  Result loaded =
      Run({"--funcionarios", Path("export/funcionarios.txt"), "--separador-decimal", ","});
  ASSERT_EQ(loaded.exit_code, 0) << loaded.err;

  std::string changed = testing::ReadFile(dbf);
  const size_t first_byte = GetU16(changed.data() + 8) + 1;  // of the first record's fields
  changed[first_byte] = changed[first_byte] == 'Z' ? 'Y' : 'Z';
  testing::WriteFile(dbf, changed);

  Result refused = Run({"--desfazer", dbf});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(Contains(refused.err, "Use --forcar para desfazer mesmo assim.")) << refused.err;
  EXPECT_EQ(testing::ReadFile(dbf), changed);

  Result forced = Run({"--desfazer", dbf, "--forcar"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_TRUE(Contains(forced.out, "desfeita a importação")) << forced.out;
  EXPECT_EQ(testing::ReadFile(dbf), before);
}

TEST_F(CliTest, FailureNamesFileLineAndField) {
  std::string lines = testing::ReadFile(Path("export/funcionarios.txt"));
  lines.replace(2 * 186 + 56, 8, "00000000");  // admission date of the third employee
  testing::WriteFile(Path("export/funcionarios.txt"), lines);
  std::string before = testing::ReadFile(Path("export/funciona.dbf"));

  Result r = Run({"--dados", Path("FOLHA/FIRMA1"), "--funcionarios",
                  Path("export/funcionarios.txt"), "--separador-decimal", ","});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "importador-cli: " + Path("export/funcionarios.txt") +
                       ", linha 3, campo dt_adm_fun: ''00/00/0000'' is not a valid date\n");
  EXPECT_FALSE(Contains(r.out, "Sucesso")) << r.out;
  EXPECT_EQ(testing::ReadFile(Path("export/funciona.dbf")), before);
}

TEST_F(CliTest, VerifyListsEveryBadLine) {
  // Where the separator is a point no salary fits: every employee line is listed.
  std::string before = testing::ReadFile(Path("export/funciona.dbf"));
  Result r = Run({"--verificar", "--dados", Path("FOLHA/FIRMA1"), "--funcionarios",
                  Path("export/funcionarios.txt"), "--secoes", Path("export/secoes.txt"),
                  "--separador-decimal", "."});
  EXPECT_EQ(r.exit_code, 1);
  for (int line = 1; line <= 10; line++) {
    EXPECT_TRUE(Contains(r.out, Path("export/funcionarios.txt") + ", linha " +
                                    std::to_string(line) + ", campo sal_cont: '"))
        << line << "\n"
        << r.out;
  }
  EXPECT_TRUE(Contains(r.out, Path("export/secoes.txt") + ": sem problemas")) << r.out;
  EXPECT_TRUE(Contains(r.out, "10 linha(s) com problema")) << r.out;
  EXPECT_EQ(testing::ReadFile(Path("export/funciona.dbf")), before);

  r = Run({"--verificar", "--dados", Path("FOLHA/FIRMA1"), "--funcionarios",
           Path("export/funcionarios.txt"), "--separador-decimal", ","});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

TEST_F(CliTest, NumberTooWideIsFoundByVerifyAndRefusedByImport) {
  std::string lines = testing::ReadFile(Path("export/funcionarios.txt"));
  lines.replace(186 + 97, 10, "9999999999");  // 9999999999.00 does not fit SAL_CONT N12.2
  testing::WriteFile(Path("export/funcionarios.txt"), lines);
  std::string before = testing::ReadFile(Path("export/funciona.dbf"));
  std::vector<std::string> args = {"--dados",
                                   Path("FOLHA/FIRMA1"),
                                   "--funcionarios",
                                   Path("export/funcionarios.txt"),
                                   "--separador-decimal",
                                   ","};
  std::string where = Path("export/funcionarios.txt") + ", linha 2, campo sal_cont: ";

  std::vector<std::string> verify = args;
  verify.insert(verify.begin(), "--verificar");
  Result r = Run(verify);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, where + "Translate error. Value out of bounds")) << r.out;

  r = Run(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "importador-cli: " + where + "Translate error. Value out of bounds\n");
  EXPECT_EQ(testing::ReadFile(Path("export/funciona.dbf")), before);
}

TEST_F(CliTest, Usage) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_part;
  };
  std::vector<Case> cases = {
      {{"--dados"}, 2, "--dados precisa de um valor"},
      {{"--dados", "d", "--separador-decimal", ",,"}, 2, "separador decimal"},
      {{"--importar"}, 2, "opção desconhecida: --importar"},
      {{"--dados", "d", "--secoes", Path("export/nao-existe.txt")},
       1,
       "nao-existe.txt: The specified file was not found"},
  };
  // Where the data folder has no default it must be given, but only for the stages whose
  // tables lie there.
  if (DefaultDataDir().empty()) {
    cases.push_back({{"--secoes", "x.txt"}, 2, "--dados"});
    cases.push_back({{"--funcoes", "x.txt"}, 2, "--dados"});
    cases.push_back({{"--funcionarios", Path("export/nao-existe.txt")},
                     1,
                     "nao-existe.txt: The specified file was not found"});
  }
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << "\n" << r.err;
    EXPECT_TRUE(Contains(r.err, c.err_part)) << r.err;
  }
  Result help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Contains(help.out, "--separador-decimal")) << help.out;
}

TEST_F(CliTest, ShowDecodesTheTable) {
  Result r =
      Run({"--mostrar", (testing::FixtureDir() / "ponto-loaded/export/sindicat.dbf").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Registros: 3")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\"SINDICATO DOS EMPREGADOS NO COMÉRCIO")) << r.out;
}

TEST_F(CliTest, RefusedSalaryShowsTheFileAndTheSeparatorOption) {
  std::string lines = testing::ReadFile(Path("export/funcionarios.txt"));
  const std::string where = Path("export/funcionarios.txt") + ", linha 1, campo sal_cont: ";
  const std::string message =
      "'   1500,00' is not a valid floating point value for field 'SAL_CONT' (no arquivo: "
      "'0001500.00')";
  lines.replace(97, 10, "0001500.00");
  testing::WriteFile(Path("export/funcionarios.txt"), lines.substr(0, 186));
  const std::vector<std::string> args = {"--funcionarios", Path("export/funcionarios.txt"),
                                         "--separador-decimal", "."};
  const std::string hint =
      "; lido com o separador decimal ',' o valor seria aceito: se for esse o separador do "
      "arquivo, use --separador-decimal ,";
  Result r = Run(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "importador-cli: " + where + message + hint + "\n");
  std::vector<std::string> verify = args;
  verify.push_back("--verificar");
  r = Run(verify);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, where + message + hint + "\n")) << r.out;
}

TEST_F(CliTest, VerifyWarnsWithoutFailing) {
  const std::string path = Path("export/sindicatos.txt");
  testing::WriteFile(path, "001" + std::string(53, 'S') + "\r\n002SIND");
  Result r = Run({"--verificar", "--sindicatos", path});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Aviso: " + path +
                                  ", linha 1: 1 linha(s) com 56 caracteres, o "
                                  "tamanho do layout de secao.dbf (este tem 53)"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "Aviso: " + path +
                                  ", linha 2: a última linha não tem fim de "
                                  "linha e tem só 7 de 53 caracteres"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, path + ": sem problemas")) << r.out;
}

#ifndef _WIN32
// Another user's view of the files: as root every file can be written, so the tool is run as
// the unprivileged user "nobody" there.
TEST_F(CliTest, ReadOnlyTableAndFolderAreExplained) {
  std::string prefix;
  if (geteuid() == 0) prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const std::string dir = Path("export");
  const std::string path = Path("export/sindicatos.txt");
  const std::string table = Path("export/sindicat.dbf");
  // A copy the other user can surely run, whatever folder the build lies in.
  const std::string cli = dir_ / "importador-cli";
  fs::copy_file(IMPORTADOR_CLI, cli);
  fs::permissions(cli, fs::perms::all);
  auto run = [&](bool verify) {
    std::string out = dir_ / "out.txt";
    std::string command = prefix + "\"" + cli + "\" " + (verify ? "--verificar " : "") +
                          "--sindicatos \"" + path + "\" > \"" + out + "\" 2>&1";
    int status = std::system(command.c_str());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::ReadFile(out));
  };
  fs::permissions(dir_.path(), fs::perms::all);
  fs::permissions(root(), fs::perms::all);
  fs::permissions(dir, fs::perms::all);
  for (const auto& e : fs::directory_iterator(dir)) fs::permissions(e.path(), fs::perms::all);

  fs::permissions(table, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = testing::ReadFile(table);
  const std::string read_only =
      "Unable to open table: " + table +
      " (o arquivo está marcado como somente leitura; desmarque essa opção nas "
      "propriedades do arquivo)";
  for (bool verify : {false, true}) {
    auto [code, text] = run(verify);
    EXPECT_EQ(code, 1) << text;
    EXPECT_TRUE(Contains(text, path + ": " + read_only)) << text;
  }

  fs::permissions(table, fs::perms::all);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  if (geteuid() != 0) {
    // The owner may still write the folder; take the right from the owner too.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
  }
  const std::string no_new_files =
      "Não foi possível gravar o novo conteúdo de " + table + ": ele é gravado primeiro em " +
      table + ".novo, ao lado da tabela, e a pasta " + dir +
      " não permite criar arquivos novos (Permission denied). Nada foi alterado. Peça permissão "
      "de gravação nessa pasta.";
  for (bool verify : {false, true}) {
    auto [code, text] = run(verify);
    EXPECT_EQ(code, 1) << text;
    EXPECT_TRUE(Contains(text, path + ": " + no_new_files)) << text;
  }
  fs::permissions(dir, fs::perms::all);
  EXPECT_EQ(testing::ReadFile(table), before);
  EXPECT_FALSE(fs::exists(table + ".novo"));
}
#endif

}  // namespace
}  // namespace importador
