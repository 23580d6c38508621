/*
 * Checks texts the application builds from fixed inputs: the data folder from the executable's
 * path, the title from its file name, the error and success box texts, and that every stage's
 * index matches its place in Stages(). Each case gives an input and the exact text expected, so a
 * change to any wording or layout shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "import/data_dir.h"
#include "import/stages.h"

namespace importador {
namespace {

// The folder is the drive root, or a network share's root, followed by FOLHA\FIRMA1, wherever the
// executable lies below it.
TEST(DataDirForTest, Cases) {
  struct Case {
    const char* exe;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\Sistemas\\Import\\Importador.exe", "C:\\FOLHA\\FIRMA1"},
      {"D:\\Apps\\Importador\\Importador.exe", "D:\\FOLHA\\FIRMA1"},
      {"E:\\Importador.exe", "E:\\FOLHA\\FIRMA1"},
      {"C:\\Arquivos de Programas\\São Paulo\\Importador.exe", "C:\\FOLHA\\FIRMA1"},
      // A network folder: the share's root, as a drive would be.
      {"\\\\servidor\\ponto\\Importador\\Importador.exe", "\\\\servidor\\ponto\\FOLHA\\FIRMA1"},
      {"\\\\servidor\\ponto\\Importador.exe", "\\\\servidor\\ponto\\FOLHA\\FIRMA1"},
      // Without a share to take, the first two characters as they come.
      {"\\\\servidor\\Importador.exe", "\\\\\\FOLHA\\FIRMA1"},
  };
  // In the last case no share follows the server, so only the two leading backslashes are kept,
  // and "\FOLHA\FIRMA1" is appended to them.
  for (const Case& c : cases) EXPECT_EQ(DataDirFor(c.exe), c.want) << c.exe;
}

// The first letter stays as given and the rest is lowered, up to the first dot: "IMPORTADOR.EXE"
// becomes "I" plus "mportador", and "Import.Zelto.exe" stops at "Import".
TEST(ApplicationTitleTest, Cases) {
  EXPECT_EQ(ApplicationTitle("Importador.exe"), "Importador");
  EXPECT_EQ(ApplicationTitle("IMPORTADOR.EXE"), "Importador");
  EXPECT_EQ(ApplicationTitle("importador.exe"), "importador");  // the first stays as it is
  EXPECT_EQ(ApplicationTitle("Import.Zelto.exe"), "Import");
  EXPECT_EQ(ApplicationTitle("SemPonto"), "Semponto");
}

TEST(ErrorBoxTextTest, PeriodAppendedAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      {"The specified file was not found", "The specified file was not found."},
      {"Table, file or directory does not exist.\rFile: C:\\x\\funciona.dbf",
       "Table, file or directory does not exist.\rFile: C:\\x\\funciona.dbf."},
      {"Unable to open table: a.dbf.", "Unable to open table: a.dbf."},
      {"I/O error 32", "I/O error 32."},  // digits are above "."
      {"'' is not a valid date", "'' is not a valid date."},
      {"fim -", "fim -"},  // "-" is below "."
      {"x!", "x!"},        // so is "!"
      {"Tabela Sindicato", "Tabela Sindicato."},
      {"ação", "ação."},  // a letter beyond ASCII
      {"", ""},
  };
  // A period is added only after a last character with a code above '.' (0x2E): a digit or letter
  // gets one, while '-' (0x2D) and '!' (0x21) do not. An empty message stays empty.
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message, "", 0, ""), c.want) << c.message;
}

TEST(ErrorBoxTextTest, FieldAsTheMessageNamesItAndWhatToChange) {
  struct Case {
    const char* what;
    ImportError error;
    std::string file_text;
    char other_separator;
    const char* want;
  };
  const Case cases[] = {
      {"the field spelt as in the message",
       ImportError("'X2Z' is not a valid integer value for field 'CODIGO_SEC'", "C:\\s.txt", 2,
                   "codigo_sec"),
       "", 0,
       "'X2Z' is not a valid integer value for field 'CODIGO_SEC'\n\nArquivo: C:\\s.txt\n"
       "Linha: 2\nCampo: CODIGO_SEC"},
      {"a message that names no field keeps the layout's name",
       ImportError("''//'' is not a valid date", "C:\\f.txt", 2, "dt_adm_fun"), "", 0,
       "''//'' is not a valid date.\n\nArquivo: C:\\f.txt\nLinha: 2\nCampo: dt_adm_fun"},
      {"a salary the regional separator does not read",
       ImportError("'   3250,00' is not a valid floating point value for field 'SAL_CONT'",
                   "C:\\f.txt", 1, "sal_cont"),
       "0003250,00", ',',
       "'   3250,00' is not a valid floating point value for field 'SAL_CONT'\n\nArquivo: "
       "C:\\f.txt\nLinha: 1\nCampo: SAL_CONT\nNo arquivo: '0003250,00'\n\nO separador decimal "
       "das configurações regionais do Windows (\".\") não lê os valores deste arquivo; com \",\" "
       "o valor seria aceito. Se o arquivo usa \",\" nos valores, mude o separador decimal para "
       "\",\" no Painel de Controle (Região, Configurações adicionais) e importe de novo."},
      {"refused with either separator: no hint",
       ImportError("'          ' is not a valid floating point value for field 'SAL_CONT'",
                   "C:\\f.txt", 1, "sal_cont"),
       "0000000000", 0,
       "'          ' is not a valid floating point value for field 'SAL_CONT'\n\nArquivo: "
       "C:\\f.txt\nLinha: 1\nCampo: SAL_CONT\nNo arquivo: '0000000000'"},
  };
  // A separator of 0 adds no hint, and ',' does only when that separator would read the value. The
  // field is shown as the message quotes it, or by the layout's name when the message names none.
  for (const Case& c : cases) {
    ImportError e = c.error;
    if (!c.file_text.empty()) e.set_file_text(c.file_text);
    e.set_other_separator(c.other_separator);
    EXPECT_EQ(ErrorBoxText(e), c.want) << c.what;
  }
}

TEST(ErrorBoxTextTest, WhereBelowTheMessage) {
  ImportError e("'' is not a valid date", "C:\\export\\funcionarios.txt", 3, "dt_adm_fun");
  EXPECT_EQ(ErrorBoxText(e),
            "'' is not a valid date.\n\nArquivo: C:\\export\\funcionarios.txt\nLinha: 3\n"
            "Campo: dt_adm_fun");
  // A line of 0 and an empty field leave only the file below the message.
  ImportError open("The specified file was not found", "C:\\nada.txt", 0, "");
  EXPECT_EQ(ErrorBoxText(open), "The specified file was not found.\n\nArquivo: C:\\nada.txt");
}

// An empty list returns the message alone. One record reads "registro", more "registros", and a
// table's note follows its own line.
TEST(SuccessBoxTextTest, MessageFirstThenTables) {
  const std::string message = "Importação Realizada com Sucesso!";
  EXPECT_EQ(SuccessBoxText(message, {}), message);
  StageReport a{"f.txt", "C:\\x\\funciona.dbf", 12, 0, ""};
  StageReport b{"s.txt", "C:\\FOLHA\\FIRMA1\\secao.dbf", 1, 0, "Nota da tabela."};
  EXPECT_EQ(SuccessBoxText(message, {a, b}),
            message +
                "\n\nC:\\x\\funciona.dbf: 12 registros\nC:\\FOLHA\\FIRMA1\\secao.dbf: "
                "1 registro\nNota da tabela.");
}

TEST(StagesTest, EachKnowsItsPlace) {
  for (size_t i = 0; i < Stages().size(); i++) EXPECT_EQ(Stages()[i].index, static_cast<int>(i));
}

}  // namespace
}  // namespace importador
