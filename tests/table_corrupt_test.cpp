// Damaged tables: opening one must fail with a message that names the damaged file and says
// what is wrong, and must leave every file of the table exactly as it was, with nothing new
// beside it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/table.h"
#include "tables/table/table_reader.h"
#include "tests/support/table_expect.h"
#include "tests/support/table_maker.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::Snapshot;
using testing::U16;
using testing::U32;

// Offsets into the fixtures' headers. fox2memo.dbf (FoxPro 2, with .fpt and .cdx): 25 records
// of 85 bytes after a 322-byte header, fields CODIGO C6, NOME C30, SETOR C3, SALARIO N10.2,
// QTDE N4, PESO F12.3, ADMISSAO D8, ATIVO L1, OBS M10, terminator at 320.
// dbase3.dbf: CODIGO C4 first. vfp.dbf: Visual FoxPro, field offsets stored in the descriptors.
constexpr size_t kFoxHeader = 322;
constexpr size_t kFoxRecord = 85;
size_t Descriptor(int field) {
  return 32 + 32 * static_cast<size_t>(field);
}

struct Case {
  const char* what;
  const char* table;  // fixture base name in tests/fixtures/format
  const char* file;   // the file damaged: the table's file name with this extension
  // The damage: cut >= 0 cuts the file to that size, kDelete deletes it, kPatch writes
  // `bytes` over the file's own at offset `at`.
  long cut;
  size_t at;
  std::string bytes;
  const char* reason;  // words the message must hold
};
constexpr long kDelete = -1, kPatch = -2;

const Case kCases[] = {
    {"truncated inside the header", "fox2memo", "dbf", 20, 0, "",
     "curto demais para ser uma tabela"},
    {"truncated inside the descriptors", "fox2memo", "dbf", 100, 0, "",
     "mais bytes do que o arquivo tem"},
    {"truncated after the header", "fox2memo", "dbf", kFoxHeader, 0, "",
     "menos registros do que o cabeçalho conta"},
    {"truncated mid-record", "fox2memo", "dbf", kFoxHeader + 10 * kFoxRecord + 40, 0, "",
     "menos registros do que o cabeçalho conta"},
    {"count beyond the records", "fox2memo", "dbf", kPatch, 4, U32(26),
     "menos registros do que o cabeçalho conta"},
    {"header length one more", "fox2memo", "dbf", kPatch, 8, U16(kFoxHeader + 1),
     "os registros não começam onde o cabeçalho diz"},
    {"header length one less", "vfp", "dbf", kPatch, 8, U16(711),
     "os registros não começam onde o cabeçalho diz"},
    {"header length past the file", "fox2memo", "dbf", kPatch, 8, U16(4000),
     "mais bytes do que o arquivo tem"},
    {"header length below one field", "fox2memo", "dbf", kPatch, 8, U16(40),
     "menos bytes do que cabem nele"},
    {"record length one more", "fox2memo", "dbf", kPatch, 10, U16(kFoxRecord + 1),
     "não é a soma das larguras dos campos"},
    {"record length zero", "fox2memo", "dbf", kPatch, 10, U16(0), "registros menos de 2 bytes"},
    {"field list without terminator", "fox2memo", "dbf", kPatch, Descriptor(9), " ",
     "lista de campos do cabeçalho não termina"},
    {"zero fields", "fox2memo", "dbf", kPatch, Descriptor(0), "\r", "a tabela não tem campos"},
    {"field of width zero", "fox2memo", "dbf", kPatch, Descriptor(1) + 16, std::string(1, '\0'),
     "o campo NOME tem largura 0"},
    {"date field 200 wide", "fox2memo", "dbf", kPatch, Descriptor(6) + 16, "\xC8",
     "o campo ADMISSAO tem uma largura impossível"},
    {"more decimals than width", "fox2memo", "dbf", kPatch, Descriptor(3) + 17, "\x0C",
     "o campo SALARIO tem uma largura impossível"},
    {"character field 65535 wide", "dbase3", "dbf", kPatch, Descriptor(0) + 16, U16(0xFFFF),
     "mais de 65535 bytes por registro"},
    {"currency field 1 wide", "vfp", "dbf", kPatch, Descriptor(8) + 16, "\x01",
     "o campo SALDO tem uma largura impossível"},
    {"field at a wrong place", "vfp", "dbf", kPatch, Descriptor(2) + 12, U32(12),
     "(o campo NOME não está na posição do registro que as larguras dos campos anteriores dão: "
     "cabeçalho danificado; restaure a tabela de uma cópia de segurança)"},
    {"unknown version byte", "fox2memo", "dbf", kPatch, 0, "\x05", "não é um arquivo de tabela"},
    // Positions of 0 in every descriptor are read from the widths; one 0 among real
    // positions is damage, whichever field it is.
    {"one field without position", "vfp", "dbf", kPatch, Descriptor(2) + 12, U32(0),
     "(o campo NOME está sem posição no registro e os outros campos a têm: cabeçalho "
     "danificado; restaure a tabela de uma cópia de segurança)"},
    {"first field without position", "vfp", "dbf", kPatch, Descriptor(0) + 12, U32(0),
     "(o campo ID está sem posição no registro e os outros campos a têm"},
    {"memo file missing", "fox2memo", "fpt", kDelete, 0, "", "não existe"},
    {"Visual FoxPro memo file missing", "vfp", "fpt", kDelete, 0, "", "não existe"},
    {"memo truncated inside its header", "fox2memo", "fpt", 6, 0, "", "Arquivo de memo danificado"},
    {"memo truncated inside its blocks", "fox2memo", "fpt", 600, 0, "",
     "mais curto do que o cabeçalho diz"},
    {"memo block size zero", "fox2memo", "fpt", kPatch, 6, U16(0), "Arquivo de memo danificado"},
    {"memo next block inside the header", "fox2memo", "fpt", kPatch, 3, "\x02",
     "Arquivo de memo danificado"},
    {"flagged index missing", "fox2memo", "cdx", kDelete, 0, "", "índice estrutural"},
    {"index truncated inside its header", "fox2memo", "cdx", 100, 0, "", "arquivo de índice"},
    {"index without its last page", "fox2memo", "cdx", 15360 - 512, 0, "",
     "além do fim do arquivo"},
    {"index empty", "vfp", "cdx", 0, 0, "", "arquivo de índice"},
};

TEST(TableCorrupt, OpenRefusesAndLeavesFilesAlone) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char* ext : {"dbf", "fpt", "cdx"}) {
      std::string name = std::string(c.table) + "." + ext;
      if (fs::exists(testing::FixtureDir() / "format" / name))
        testing::CopyFixture("format/" + name, dir.path() / name);
    }
    const fs::path damaged = dir.path() / (std::string(c.table) + "." + c.file);
    if (c.cut == kDelete) {
      fs::remove(damaged);
    } else {
      std::string bytes = testing::ReadFile(damaged);
      if (c.cut == kPatch)
        bytes.replace(c.at, c.bytes.size(), c.bytes);
      else
        bytes.resize(c.cut);
      testing::WriteFile(damaged, bytes);
    }
    const auto before = Snapshot(dir.path());
    const std::string dbf = dir / (std::string(c.table) + ".dbf");

    Table table("ibdTeste", {});
    table.TableName = dbf;
    try {
      table.Open({.Exclusive = true});
      ADD_FAILURE() << "opened";
    } catch (const TableError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      // The memo file's own faults name it; the rest name the table.
      const bool memo_fault = c.cut != kDelete && std::string(c.file) == "fpt";
      EXPECT_NE(message.find(AbsolutePath(memo_fault ? damaged.string() : dbf)), std::string::npos)
          << message;
    }
    EXPECT_FALSE(table.active());
    EXPECT_TRUE(Snapshot(dir.path()) == before) << "files changed, appeared or went";

    // Showing and checking a table goes through TableReader, which must refuse the same
    // damaged headers.
    if (std::string(c.file) == "dbf") {
      EXPECT_THROW(TableReader reader(dbf), TableError);
    }
  }
}

// Tables of the other dialects, each as its program writes the header: refused by name, in
// the import and in the show alike, with nothing written.
TEST(TableCorrupt, OtherDialectsAreNamed) {
  // dBASE IV with memo: the dBASE III layout, version 0x8B, a .dbt whose header gives the
  // block size.
  std::string dbase4 = testing::MakeTable(0x8B, 0, {{"CODIGO", 'C', 4}, {"OBS", 'M', 10}});
  std::string dbt(512, '\0');
  dbt[0] = 1;   // next free block
  dbt[21] = 2;  // block size 512, little-endian at 20
  // dBASE 7: a 68-byte header (language driver name after the first 32 bytes), 48-byte
  // descriptors with 32-byte names.
  std::string dbase7(68, '\0');
  dbase7[0] = 0x04;
  dbase7.replace(8, 2, U16(68 + 48 + 1));
  dbase7.replace(10, 2, U16(1 + 4));
  dbase7.replace(32, 8, "DBWINUS0");
  std::string field(48, '\0');
  field.replace(0, 6, "CODIGO");
  field[32] = 'C';
  field[33] = 4;
  dbase7 += field + "\r\x1a";
  // FoxBASE: the dBASE III layout under version 0x02.
  std::string foxbase = testing::MakeTable(0x02, 0, {{"CODIGO", 'C', 4}, {"QTD", 'N', 3}});

  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* reason;
  } cases[] = {
      {"dBASE IV with memo", {{"t.dbf", dbase4}, {"t.dbt", dbt}}, "tabela dBASE IV com memo"},
      {"dBASE 7", {{"t.dbf", dbase7}}, "tabela dBASE 7"},
      {"FoxBASE", {{"t.dbf", foxbase}}, "tabela FoxBASE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) testing::WriteFile(dir.path() / name, bytes);
    const auto before = Snapshot(dir.path());
    const std::string dbf = dir / "t.dbf";
    const std::string expected = "Unable to open table: " + AbsolutePath(dbf) + " (" + c.reason +
                                 "; o Importador grava tabelas FoxPro e dBASE III)";
    Table table("ibdTeste", {});
    table.TableName = dbf;
    std::string message = "(opened)";
    try {
      table.Open({.Exclusive = true});
    } catch (const TableError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, expected);
    message = "(opened)";
    try {
      TableReader reader(dbf);
    } catch (const TableError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "Unable to open table: " + dbf + " (" + c.reason +
                           "; o Importador grava tabelas FoxPro e dBASE III)");
    EXPECT_TRUE(Snapshot(dir.path()) == before) << "files changed, appeared or went";
  }
}

}  // namespace
}  // namespace importador
