// importador-cli as scripts use it: what it prints and the exit code it ends with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "import/data_dir.h"
#include "kit/coding.h"
#include "tables/table/table_reader.h"
#include "tests/support/table_expect.h"
#include "tests/support/table_maker.h"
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

#ifndef _WIN32
// An undo while another program holds the table: insisting cannot help, so --forcar is not
// suggested even where the table was also changed since the import; waiting is.
TEST_F(CliTest, UndoOfATableInUseSaysSoAndSuggestsNoForce) {
  const std::string dbf = Path("export/funciona.dbf");
  ASSERT_EQ(Run({"--funcionarios", Path("export/funcionarios.txt"), "--separador-decimal", ","})
                .exit_code,
            0);
  std::string changed = testing::ReadFile(dbf);
  const size_t first_byte = GetU16(changed.data() + 8) + 1;
  changed[first_byte] = changed[first_byte] == 'Z' ? 'Y' : 'Z';
  testing::WriteFile(dbf, changed);

  const std::string ready = dir_ / "ready";
  FILE* holder = popen(
      ("\"" + std::string(IMPORTADOR_LOCK_HOLDER) + "\" \"" + dbf + "\" \"" + ready + "\"").c_str(),
      "w");
  ASSERT_NE(holder, nullptr);
  for (int i = 0; i < 600 && !std::filesystem::exists(ready); ++i) usleep(100000);
  Result r = Run({"--desfazer", dbf});
  pclose(holder);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(Contains(r.err, "--forcar")) << r.err;
  EXPECT_TRUE(Contains(r.err, "Unable to open table: " + dbf + " (está em uso por outro programa"))
      << r.err;
  EXPECT_EQ(testing::ReadFile(dbf), changed);
}
#endif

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

// Options that ask for different tasks, or one given twice, would have one of them silently
// dropped: refused as bad usage before any file is touched, naming the options.
TEST_F(CliTest, ClashingOrRepeatedOptionsAreRefused) {
  const std::string dbf = Path("export/funciona.dbf");
  const std::string employees = Path("export/funcionarios.txt");
  const std::string unions = Path("export/sindicatos.txt");
  ASSERT_EQ(Run({"--funcionarios", employees, "--separador-decimal", ","}).exit_code, 0);
  const auto before = testing::Snapshot(Path("export"));
  struct Case {
    std::vector<std::string> args;
    std::string err_part;
  };
  const std::vector<Case> cases = {
      {{"--verificar", "--desfazer", dbf}, "--verificar e --desfazer"},
      {{"--desfazer", dbf, "--verificar"}, "--desfazer e --verificar"},
      {{"--mostrar", dbf, "--desfazer", dbf}, "--mostrar e --desfazer"},
      {{"--desfazer", dbf, "--funcionarios", employees}, "--desfazer e --funcionarios"},
      {{"--desfazer", dbf, "--forcar", "--sindicatos", unions}, "--desfazer e --sindicatos"},
      {{"--desfazer", dbf, "--dados", Path("FOLHA/FIRMA1")}, "--desfazer e --dados"},
      {{"--mostrar", dbf, "--funcionarios", employees}, "--mostrar e --funcionarios"},
      {{"--mostrar", dbf, "--verificar"}, "--mostrar e --verificar"},
      {{"--separador-decimal", ",", "--mostrar", dbf}, "--separador-decimal e --mostrar"},
      {{"--help", "--funcionarios", employees}, "--help e --funcionarios"},
      {{"--funcionarios", employees, "--funcionarios", unions}, "--funcionarios foi dada mais"},
      {{"--funcionarios=" + employees, "--funcionarios", unions}, "--funcionarios foi dada mais"},
      {{"--desfazer", dbf, "--desfazer", dbf}, "--desfazer foi dada mais"},
      {{"--verificar", "--verificar", "--sindicatos", unions}, "--verificar foi dada mais"},
      {{"--desfazer", dbf, "--forcar", "--forcar"}, "--forcar foi dada mais"},
      {{"--mostrar", dbf, "--mostrar", dbf}, "--mostrar foi dada mais"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Result r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, c.err_part)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(testing::Snapshot(Path("export")) == before);
  }
}

// An export file that one stage's load writes, renames or removes beside its table would be
// lost to a later stage (or be an earlier stage's input a later one destroys): the run is
// refused before its first stage, every file left as it was.
TEST_F(CliTest, ExportFileAnotherStageTouchesIsRefusedBeforeTheFirstStage) {
  const std::string employees = Path("export/funcionarios.txt");
  const std::string unions = Path("export/sindicatos.txt");
  struct Case {
    std::string copy_of;  // the export file put under the name `as`
    std::string as;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {unions,
       "export/funciona.dbf.anterior",
       {"--funcionarios", employees, "--sindicatos", Path("export/funciona.dbf.anterior")}},
      {unions,
       "export/funciona.dbf.novo",
       {"--funcionarios", employees, "--sindicatos", Path("export/funciona.dbf.novo")}},
      {unions,
       "export/funciona.dbf.desfazer",
       {"--funcionarios", employees, "--sindicatos", Path("export/funciona.dbf.desfazer")}},
      {employees,
       "export/sindicat.cdx.anterior",
       {"--funcionarios", Path("export/sindicat.cdx.anterior"), "--sindicatos", unions}},
      {"",
       "FOLHA/FIRMA1/secao.dbf",
       {"--dados", Path("FOLHA/FIRMA1"), "--secoes", Path("export/secoes.txt"), "--sindicatos",
        Path("FOLHA/FIRMA1/secao.dbf")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.as);
    if (!c.copy_of.empty()) testing::WriteFile(Path(c.as), testing::ReadFile(c.copy_of));
    const auto before = testing::Snapshot(Path("export"));
    const auto data_before = testing::Snapshot(Path("FOLHA/FIRMA1"));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--separador-decimal", ","});
    Result r = Run(args);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(r.err, Path(c.as) + ", que a carga de")) << r.err;
    EXPECT_FALSE(Contains(r.out, "carregado")) << r.out;
    EXPECT_TRUE(testing::Snapshot(Path("export")) == before);
    EXPECT_TRUE(testing::Snapshot(Path("FOLHA/FIRMA1")) == data_before);
    if (!c.copy_of.empty()) std::filesystem::remove(Path(c.as));
  }
}

// The version a script or an office quotes is the release's, in --version and atop --help.
TEST_F(CliTest, VersionIsTheReleases) {
  const std::string version = testing::SourceVersion();
  ASSERT_FALSE(version.empty());
  Result v = Run({"--version"});
  EXPECT_EQ(v.exit_code, 0) << v.err;
  EXPECT_EQ(WithoutCr(v.out), "importador-cli " + version + "\n");
  Result help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_EQ(WithoutCr(help.out).rfind("importador-cli, versão " + version + "\n", 0), 0u)
      << help.out;
  EXPECT_TRUE(Contains(help.out, "--version")) << help.out;
  EXPECT_EQ(Run({"--version=1"}).exit_code, 2);
}

TEST_F(CliTest, ShowDecodesTheTable) {
  Result r =
      Run({"--mostrar", (testing::FixtureDir() / "ponto-loaded/export/sindicat.dbf").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Registros: 3")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\"SINDICATO DOS EMPREGADOS NO COMÉRCIO")) << r.out;
}

// A Visual FoxPro table with what --mostrar has to decode: a NUL inside a character value,
// varchar and varbinary fields shorter than their width, NULL values, a general field with an
// OLE object and a blob, code page 850. Byte by byte as the format describes them.
void WriteShowTable(const fs::path& dbf, const fs::path& fpt) {
  std::string h = testing::MakeTable(0x30, 0x02,
                                     {{"NOME", 'C', 6},
                                      {"VC", 'V', 8},
                                      {"VB", 'Q', 6},
                                      {"NN", 'C', 5},
                                      {"FOTO", 'G', 4},
                                      {"DADOS", 'W', 4},
                                      {"_NullFlags", '0', 1}});
  h.pop_back();                // the end-of-file mark, put back after the records
  h[4] = 2;                    // records
  h[29] = 0x02;                // code page 850
  h[32 + 32 * 1 + 18] = 0x02;  // VC and NN accept NULL; _NullFlags is a system field
  h[32 + 32 * 3 + 18] = 0x02;
  h[32 + 32 * 6 + 18] = 0x05;
  using namespace std::string_literals;
  // Null flags: bit 0 VC shorter, bit 1 VC NULL, bit 2 VB shorter, bit 3 NN NULL.
  h += " a\0b   "s + "ab\0\0\0\0\0\x02"s + "xyz\0\0\x03"s + "     " + "\x08\0\0\0"s +
       "\x0A\0\0\0"s + "\x0D";
  h += " n\xE9    "s + std::string(8, '\0') + "abcdef" + "ok   " + std::string(8, '\0') + "\x03";
  testing::WriteFile(dbf, h + "\x1A");
  std::string memo = testing::MakeEmptyFpt();
  memo[3] = 11;                                             // next free block
  memo += "\0\0\0\x02\0\0\0\x64"s + std::string(100, 'o');  // block 8: OLE object, 100 bytes
  memo.resize(10 * 64, '\0');
  memo += "\0\0\0\0\0\0\0\x03z\0y"s;  // block 10: the blob
  testing::WriteFile(fpt, memo);
}

TEST_F(CliTest, ShowSaysWhatEveryFieldHolds) {
  const fs::path dbf = dir_.path() / "mostra.dbf", fpt = dir_.path() / "mostra.fpt";
  WriteShowTable(dbf, fpt);
  Result r = Run({"--mostrar", dbf.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, dbf.string() +
                       "\n"
                       "Página de código: 850, MS-DOS internacional (marca 0x02)\n"
                       "Campos:\n"
                       "  NOME       C 6\n"
                       "  VC         V 8\n"
                       "  VB         Q 6\n"
                       "  NN         C 5\n"
                       "  FOTO       G 4\n"
                       "  DADOS      W 4\n"
                       "  _NullFlags 0 1 (do sistema)\n"
                       "Registros: 2\n"
                       "#1\n"
                       "  NOME       \"a\\x00b   \"\n"
                       "  VC         \"ab\"\n"
                       "  VB         0x78797A\n"
                       "  NN         .NULL.\n"
                       "  FOTO       objeto OLE de 100 bytes\n"
                       "  DADOS      \"z\\x00y\"\n"
                       "  _NullFlags 0x0D\n"
                       "#2\n"
                       "  NOME       \"né    \"\n"
                       "  VC         .NULL.\n"
                       "  VB         0x616263646566\n"
                       "  NN         \"ok   \"\n"
                       "  FOTO       \"\"\n"
                       "  DADOS      \"\"\n"
                       "  _NullFlags 0x03\n");

  // Without its memo file the table is still shown, and says what is missing.
  fs::remove(fpt);
  r = Run({"--mostrar", dbf.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Arquivo de memo " + AbsolutePath(fpt.string()) +
                                  " não encontrado: os campos memo não podem ser mostrados, e a "
                                  "importação recusa esta tabela até que ele seja restaurado\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "  FOTO       (sem o arquivo de memo)\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "  VB         0x616263646566\n")) << r.out;
}

// The check warns, without failing, of a table whose mark names another code page than the
// one the import writes text in; the table stays as it was.
TEST_F(CliTest, VerifyWarnsOfATableMarkedWithAnotherCodePage) {
  const std::string dbf = Path("export/sindicat.dbf");
  const std::string text = "Aviso: " + dbf + ": ";
  const std::string tail =
      " e a importação grava o texto na página de código 1252 do sistema: os acentos aparecerão "
      "trocados nos programas que seguem a marca; confira se é a tabela certa\n";
  struct Case {
    uint8_t mark;
    std::string warning;  // "" when none
  } cases[] = {
      {0x03, ""},
      {0x57, ""},  // dBASE's name for the same code page
      {0x00, ""},  // unmarked: the program that reads it asks
      {0x02, text + "a tabela está marcada com a página de código 850 (marca 0x02)" + tail},
      {0xC8, text + "a tabela está marcada com a página de código 1250 (marca 0xC8)" + tail},
      {0xEE, text + "a tabela tem a marca de página de código 0xEE, que o Importador não conhece," +
                 tail},
  };
  std::string bytes = testing::ReadFile(dbf);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    bytes[29] = static_cast<char>(c.mark);
    testing::WriteFile(dbf, bytes);
    Result r = Run({"--verificar", "--sindicatos", Path("export/sindicatos.txt")});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    if (c.warning.empty()) {
      EXPECT_FALSE(Contains(r.out, "Aviso")) << r.out;
    } else {
      EXPECT_TRUE(Contains(r.out, c.warning)) << r.out;
    }
    EXPECT_EQ(testing::ReadFile(dbf), bytes);
  }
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
