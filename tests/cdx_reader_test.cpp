// Indexes another engine wrote, read back: their tags present the records and keys their
// JSON lists; what cannot be kept exactly right is refused, naming why, without a byte written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/coding.h"
#include "kit/error.h"
#include "tables/cdx/cdx.h"
#include "tables/cdx/format.h"
#include "tables/cdx/reader.h"
#include "tables/expr/expr.h"
#include "tests/support/cdx_check.h"
#include "tests/support/cdx_fixtures.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::CheckOptionsFor;
using testing::ExpectTagsMatch;
using testing::Fixture;
using testing::Join;
using testing::OpenFile;
using testing::OpenIndex;
using testing::ReadFile;
using testing::Records;
using testing::RootOf;
using testing::ScratchDir;
using testing::WriteFile;

// For every indexed fixture, the loaded tags must list the records and keys that the fixture's
// JSON holds. The fixture's own index file must also pass the checker.
TEST(CdxLoad, FixtureTagsPresentTheRecordsAndKeysOfTheirJson) {
  for (const char* table : testing::IndexedTables()) {
    SCOPED_TRACE(table);
    Records records(Fixture(table, ".dbf"));
    OpenIndex open(Fixture(table, ".cdx"), records.schema, table);
    ExpectTagsMatch(*open.index, testing::ReadJson(Fixture(table, ".json")), true);
    // The reference files themselves pass the checker (zap may leave pages unused).
    testing::CdxCheckOptions options = CheckOptionsFor(*open.index);
    options.allow_unused_pages = true;
    // CheckCdx returns its problems and Join runs them together, so an empty string means the
    // reference file passed.
    EXPECT_EQ(Join(testing::CheckCdx(ReadFile(Fixture(table, ".cdx")), options)), "");
  }
}

// Compiles the expression against the schema only to capture its error text, so an expected
// message carries the compiler's own wording. It returns "(compiled)" when no ExprError is thrown,
// and no expected refusal contains that text.
std::string ExprErrorText(const std::string& text, const TableSchema& schema) {
  try {
    Expression::Compile(text, schema.fields);
  } catch (const ExprError& e) {
    return e.what();
  }
  return "(compiled)";
}

// Replaces a tag's key and FOR expressions. The pool holds the key, a NUL, the FOR text and a NUL,
// zero-filled to 512 bytes. The header's offsets and lengths, each counting its NUL, are set to
// match.
void SetExpression(std::string* bytes, uint32_t header, const std::string& key,
                   const std::string& for_expr) {
  std::string pool = key + '\0' + for_expr + '\0';
  // The key and FOR texts with their terminators must fit in 512 bytes for the pool to hold both.
  pool.resize(512, '\0');
  // The pool goes into the 512 bytes that start 512 past the tag header.
  bytes->replace(header + 512, 512, pool);
  uint8_t* h = reinterpret_cast<uint8_t*>(bytes->data()) + header;
  PutU16(h + cdx::kHdrKeyOffset, 0);
  PutU16(h + cdx::kHdrKeyLengthInPool, static_cast<uint16_t>(key.size() + 1));
  // The FOR text begins right after the key's terminator, and an empty FOR still takes one byte,
  // its NUL.
  PutU16(h + cdx::kHdrForOffset, static_cast<uint16_t>(key.size() + 1));
  PutU16(h + cdx::kHdrForLength, static_cast<uint16_t>(for_expr.size() + 1));
}

// Each case patches a copy of a good index in one place and loads it. An accepted patch must load
// without a TableError, and a refused one must raise one whose text starts with the expected
// message. Either way, the file on disk must be left exactly as written.
TEST(CdxLoad, RefusesWhatItCannotKeepRightAndWritesNothing) {
  Records records(Fixture("format/fox2memo", ".dbf"));
  const std::string original = ReadFile(Fixture("format/fox2memo", ".cdx"));
  std::map<std::string, uint32_t> at;  // tag header offsets
  // Holds the highest root page of any tag; the case that truncates at a page cuts the file there,
  // so that root lies past the end.
  uint32_t last_root = 0;
  {
    // This index is opened only to read each tag's header offset and root, and it goes out of
    // scope before any case runs.
    OpenIndex old(Fixture("format/fox2memo", ".cdx"), records.schema, "fox2memo");
    for (const CdxTag& t : old.index->tags()) {
      at[t.name] = t.header_offset;
      last_root = std::max(last_root, RootOf(original, t.header_offset));
    }
  }
  // These helpers overwrite bytes in place at an offset from the start of the file; PutU16 and
  // PutU32 set the byte order.
  auto u8 = [](std::string* b, size_t off, uint8_t v) { (*b)[off] = static_cast<char>(v); };
  auto u16 = [](std::string* b, size_t off, uint16_t v) {
    PutU16(reinterpret_cast<uint8_t*>(b->data()) + off, v);
  };
  auto u32 = [](std::string* b, size_t off, uint32_t v) {
    PutU32(reinterpret_cast<uint8_t*>(b->data()) + off, v);
  };
  // Replaces exactly s.size() bytes, so the file keeps its length.
  auto text = [](std::string* b, size_t off, const std::string& s) {
    b->replace(off, s.size(), s);
  };

  // Four patches are expected to load: a collation named MACHINE, a blank collation, the candidate
  // bit, and RECNO() in a FOR condition. Every other case is a refusal.
  struct Case {
    const char* what;
    std::function<void(std::string*)> patch;
    std::string message;  // "" when the index is accepted
  } cases[] = {
      {"machine collation named", [&](std::string* b) { text(b, at["NOME"] + 494, "MACHINE"); },
       ""},
      {"blank collation", [&](std::string* b) { text(b, at["NOME"] + 494, "        "); }, ""},
      {"general collation", [&](std::string* b) { text(b, at["NOME"] + 494, "GENERAL"); },
       "fox2memo: etiqueta NOME do índice: está na ordenação GENERAL, e o Importador só refaz a "
       "ordem de máquina (MACHINE); recrie a etiqueta com SET COLLATE TO \"MACHINE\" no "
       "programa que a criou"},
      {"temporary bit", [&](std::string* b) { u8(b, at["CODIGO"] + 14, 0x62); },
       "fox2memo: etiqueta CODIGO do índice: tem as opções 0x02 (índice temporário ou parcial), "
       "que o Importador não sabe refazer; recrie a etiqueta sem elas no programa que a criou, "
       "ou apague-a"},
      // A primary or candidate key is rebuilt like the others, its keys checked for repeats.
      {"candidate bit", [&](std::string* b) { u8(b, at["SETORU"] + 14, 0x65); }, ""},
      {"bit-vector bit", [&](std::string* b) { u8(b, at["QTDE"] + 14, 0x70); },
       "fox2memo: etiqueta QTDE do índice: tem as opções 0x10 (índice de vetor de bits)"},
      {"file header bit", [&](std::string* b) { u8(b, 14, 0xE4); },
       "fox2memo: arquivo de índice: tem as opções 0x04 (índice personalizado ou candidato), que o "
       "Importador não sabe refazer; recrie o índice no programa que o criou"},
      {"unknown order", [&](std::string* b) { u16(b, at["SALDESC"] + 502, 2); },
       "fox2memo: etiqueta SALDESC do índice: tem a ordem 2, que não é crescente (0) nem "
       "decrescente (1): índice danificado; recrie o índice no programa que o criou"},
      {"unknown field", [&](std::string* b) { SetExpression(b, at["SETCOD"], "SETOR+NOPE", ""); },
       "fox2memo: etiqueta SETCOD do índice: a expressão da chave \"SETOR+NOPE\" usa o que o "
       "Importador não sabe calcular (" +
           ExprErrorText("SETOR+NOPE", records.schema) +
           "); recrie a etiqueta com outra expressão no programa que a criou, ou apague-a"},
      {"replacement longer than what it replaces",
       [&](std::string* b) { SetExpression(b, at["NOME"], "STRTRAN(NOME,'a','bb')", ""); },
       "fox2memo: etiqueta NOME do índice: a expressão da chave \"STRTRAN(NOME,'a','bb')\" usa o "
       "que o Importador não sabe calcular (function STRTRAN: a replacement longer than the "
       "text it replaces)"},
      {"BINTOC flags",
       [&](std::string* b) { SetExpression(b, at["QTDE"], "BINTOC(QTDE,'RS')", ""); },
       "fox2memo: etiqueta QTDE do índice: a expressão da chave \"BINTOC(QTDE,'RS')\" usa o que "
       "o Importador não sabe calcular (function BINTOC: size RS (only 1, 2, 4 or 8))"},
      {"BINTOC key of another length",
       [&](std::string* b) { SetExpression(b, at["QTDE"], "BINTOC(QTDE)", ""); },
       "fox2memo: etiqueta QTDE do índice: o tamanho da chave, 8 bytes, não é o da expressão, que "
       "dá texto de 4 bytes: a etiqueta não pode ser refeita; recrie o índice no programa que o "
       "criou"},
      {"RECNO() in a condition",
       [&](std::string* b) { SetExpression(b, at["ATIVOS"], "UPPER(NOME)", "RECNO() > 10"); }, ""},
      {"FOR not logical",
       [&](std::string* b) { SetExpression(b, at["ATIVOS"], "UPPER(NOME)", "SETOR"); },
       "fox2memo: etiqueta ATIVOS do índice: a condição FOR \"SETOR\" não é verdadeira nem falsa: "
       "índice danificado; recrie o índice no programa que o criou"},
      {"character key length", [&](std::string* b) { u16(b, at["CODIGO"] + 12, 7); },
       "fox2memo: etiqueta CODIGO do índice: o tamanho da chave, 7 bytes, não é o da expressão, "
       "que dá texto de 6 bytes"},
      {"numeric key length", [&](std::string* b) { u16(b, at["QTDE"] + 12, 4); },
       "fox2memo: etiqueta QTDE do índice: o tamanho da chave, 4 bytes, não é o da expressão, que "
       "dá número de 8 bytes"},
      {"key length out of range", [&](std::string* b) { u16(b, at["NOME"] + 12, 300); },
       "fox2memo: etiqueta NOME do índice: o tamanho da chave, 300 bytes, está fora do que o "
       "formato admite; índice danificado: recrie o índice no programa que o criou"},
      {"truncated inside a page", [&](std::string* b) { b->resize(15000); },
       "fox2memo: arquivo de índice: tem 15000 bytes, o que não é o tamanho de um índice"},
      {"truncated at a page", [&](std::string* b) { b->resize(last_root); },
       "fox2memo: etiqueta ATIVOS do índice: raiz: a página 0x3A00 fica além do fim do arquivo"},
      {"root not a page", [&](std::string* b) { u32(b, at["NOME"], 0x1234); },
       "fox2memo: etiqueta NOME do índice: raiz: o ponteiro 0x1234 não aponta para o início de "
       "uma página; índice danificado: recrie o índice no programa que o criou"},
      {"root not marked", [&](std::string* b) { u8(b, RootOf(*b, at["SETCOD"]), 2); },
       "fox2memo: etiqueta SETCOD do índice: a raiz da árvore não está marcada como raiz"},
      {"tag list outside", [&](std::string* b) { u32(b, 0, 0x10000); },
       "fox2memo: arquivo de índice: lista de etiquetas: a página 0x10000 fica além do fim do "
       "arquivo"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the unpatched bytes, so no patch carries into the next.
    std::string bytes = original;
    c.patch(&bytes);
    // Every case writes to the same path in the scratch directory.
    std::string path = dir / "t.cdx";
    WriteFile(path, bytes);
    // The file is opened for reading and writing, so a Load that wrote anything could change it,
    // and the check after the load would catch that.
    std::unique_ptr<File> f = OpenFile(path, File::Mode::kReadWrite);
    std::string message;
    // Only TableError is caught, and any other exception fails the test.
    try {
      CdxIndex::Load(*f, records.schema, "fox2memo");
    } catch (const TableError& e) {
      message = e.what();
    }
    if (c.message.empty()) {
      // An accepted patch must produce no message.
      EXPECT_EQ(message, "");
    } else {
      // Only the start of the message is compared, so an expected text may stop before the rest of
      // the message, as several here do.
      EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    }
    // The file is closed before its bytes are read back.
    f.reset();
    // The comparison is with the patched bytes, not the original, and it holds for accepted and
    // refused cases alike.
    EXPECT_TRUE(ReadFile(path) == bytes) << "file changed";
  }
}

}  // namespace
}  // namespace importador
