// Primary and candidate keys, keys of fields that accept NULL, and the null flags of the
// records written: tables made here field by field and tag by tag, filled through the engine
// and through the import, their indexes read back by Perl's XBase::Index and checked by the
// independent checker; every refusal leaves the files as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/import_error.h"
#include "import/import_run.h"
#include "import/stages.h"
#include "import/verify.h"
#include "kit/error.h"
#include "platform/file.h"
#include "tables/cdx/cdx.h"
#include "tables/dbf/field_text.h"
#include "tables/dbf/header.h"
#include "tables/table/table.h"
#include "tables/table/table_reader.h"
#include "tests/support/cdx_check.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/ponto_folders.h"
#include "tests/support/table_expect.h"
#include "tests/support/table_maker.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

namespace fs = std::filesystem;
using testing::FieldSpec;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Snapshot;
using testing::TagSpec;
using testing::WriteFile;

// Null flag bits of this table, by the format's rule: APELIDO null 0x01, QTD null 0x02, VC
// length 0x04, NVC length 0x08, NVC null 0x10.
const std::vector<FieldSpec> kFields = {
    {"CODIGO", 'C', 5},
    {"NOME", 'C', 12},
    {"APELIDO", 'C', 8, 0, 0x02},
    {"QTD", 'N', 5, 0, 0x02},
    {"VC", 'V', 6},
    {"NVC", 'V', 4, 0, 0x02},
    {"_NullFlags", '0', 1, 0, 0x05},
};
constexpr size_t kVcAt = 31, kNvcAt = 37, kFlagsAt = 41;

const std::vector<TagSpec> kTags = {
    {"CODIGO", "CODIGO", 5, 0x64},                      // primary key
    {"NOME", "UPPER(NOME)", 12, 0x64, "!EMPTY(NOME)"},  // candidate, only named records
    {"APELIDO", "APELIDO", 9, 0x62},                    // nullable: marker + 8 bytes
    {"QTD", "QTD", 9, 0x66},                            // nullable numeric candidate
};

// One record's texts, by field name.
using Row = std::map<std::string, std::string>;

#ifndef _WIN32
// What Perl's XBase::Index makes of a tag: `args` after the file, tag and type.
std::string XbaseIndex(const std::string& cdx, const std::string& tag, const std::string& args) {
  std::string command = "perl " IMPORTADOR_SOURCE_DIR "/tests/support/xbase_index_order.pl \"" +
                        cdx + "\" " + tag + " C " + args;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "(popen failed)";
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  if (pclose(out) != 0) text += "(exit status)";
  return text;
}
#endif

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "t.dbf", testing::MakeTable(0x30, 0x01, kFields));
    WriteFile(dir_ / "t.cdx", testing::MakeIndex(kTags));
  }

  std::unique_ptr<Table> Open(const std::string& file = "t.dbf") {
    auto t = std::make_unique<Table>("ibdTeste", std::vector<const Database*>{});
    t->TableName = dir_ / file;
    t->Open({.Exclusive = true, .clock = &clock_});
    return t;
  }

  // Replaces the table's records by `rows`, each field set from its text.
  void Fill(const std::vector<Row>& rows) {
    auto t = Open();
    t->StartReplace();
    for (const Row& row : rows) {
      t->Append();
      for (const auto& [name, text] : row) t->FieldByName(name).AsString(text);
      t->Post();
    }
    t->CommitReplace();
  }

  FixedClock clock_{{.year = 2026, .month = 12, .day = 12}};
  ScratchDir dir_;
};

const std::vector<Row> kRows = {
    {{"CODIGO", "00003"},
     {"NOME", "carla"},
     {"APELIDO", "ca"},
     {"QTD", "7"},
     {"VC", "abc"},
     {"NVC", "wxyz"}},
    {{"CODIGO", "00001"},
     {"NOME", ""},
     {"APELIDO", ""},
     {"QTD", "-2"},
     {"VC", "abcdef"},
     {"NVC", ""}},
    {{"CODIGO", "00002"}, {"APELIDO", "bia"}, {"VC", ""}, {"NVC", "w"}},
    {{"CODIGO", "00004"},
     {"NOME", "Ana"},
     {"APELIDO", "ana"},
     {"QTD", "10"},
     {"VC", "abcdefgh"},
     {"NVC", "xy"}},
};

TEST_F(KeysTest, CandidateAndNullableTagsAreRebuiltAndReadBackByAnotherEngine) {
  const std::string before = ReadFile(dir_ / "t.cdx");
  Fill(kRows);
  const std::string cdx = ReadFile(dir_ / "t.cdx");

  testing::CdxCheckOptions options;
  options.pad["QTD"] = 0;
  EXPECT_EQ(testing::CheckCdx(cdx, options), std::vector<std::string>());
  // Each tag header is kept as found (options, key length, expressions), but for its root.
  for (size_t i = 0; i < kTags.size(); i++) {
    const size_t at = 1536 + 1536 * i;
    SCOPED_TRACE(kTags[i].name);
    EXPECT_EQ(cdx.substr(at + 4, 1020), before.substr(at + 4, 1020));
  }

#ifndef _WIN32  // no Perl under Wine
  // Orders worked out by hand: NOME holds only the named records; APELIDO's blank sorts
  // first; QTD's blank is 0.
  const std::map<std::string, std::string> order = {
      {"CODIGO", "2,3,1,4\n"}, {"NOME", "4,1\n"}, {"APELIDO", "2,4,3,1\n"}, {"QTD", "2,3,1,4\n"}};
  for (const auto& [tag, want] : order) EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", tag, ""), want) << tag;
  // Every key of a nullable tag starts with the marker of a value that is there, 0x80
  // (XBase::Index drops the trailing blanks of character keys).
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "APELIDO", "keys"), "2:80,4:80616e61,3:80626961,1:806361\n");
  // ...and another engine finds a record by it.
  const std::string bia =
      Hex("\x80"
          "bia");
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "APELIDO", "seek " + bia), "3:" + bia + "\n");
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "QTD", "keys").substr(0, 21), "2:803fffffffffffffff,");
#endif

  // Nothing NULL; each V field's length bit set where its text is shorter than the field.
  TableReader reader(dir_ / "t.dbf");
  ASSERT_EQ(reader.record_count(), 4u);
  struct Want {
    std::string vc, nvc;
    uint8_t flags;
  } want[] = {
      {std::string("abc\0\0\x03", 6), "wxyz", 0x04},
      {"abcdef", std::string(4, '\0'), 0x08},
      {std::string(6, '\0'), std::string("w\0\0\x01", 4), 0x0C},
      {"abcdef", std::string("xy\0\x02", 4), 0x08},
  };
  for (uint32_t r = 1; r <= 4; r++) {
    SCOPED_TRACE("record " + std::to_string(r));
    const std::string record = reader.Record(r);
    EXPECT_EQ(Hex(record.substr(kVcAt, 6)), Hex(want[r - 1].vc));
    EXPECT_EQ(Hex(record.substr(kNvcAt, 4)), Hex(want[r - 1].nvc));
    EXPECT_EQ(static_cast<uint8_t>(record[kFlagsAt]), want[r - 1].flags);
  }
}

// A key twice in a primary or candidate tag (after its FOR condition) refuses the new
// contents at the commit, the files as they were; the check for records never written
// finds the same.
TEST_F(KeysTest, RepeatedKeyIsRefusedWithItsTagKeyAndRecords) {
  auto code = [](const char* c, const char* name = "", const char* qtd = "") {
    return Row{{"CODIGO", c}, {"NOME", name}, {"QTD", qtd}};
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::string> repeats;  // "TAG key first second", as the check lists them
  } cases[] = {
      {"primary key",
       {code("00001", "", "1"), code("00002", "", "2"), code("00003", "", "3"),
        code("00004", "", "4"), code("00001", "", "5")},
       {"CODIGO 00001 1 5"}},
      {"FOR leaves blank names out", {code("00001", "", "1"), code("00002", "", "2")}, {}},
      {"candidate on UPPER()",
       {code("00001", "ana", "1"), code("00002", "Bia", "2"), code("00003", "ANA", "3")},
       {"NOME ANA 1 3"}},
      {"nullable numeric", {code("00001", "", "7"), code("00002", "", "007")}, {"QTD 7 1 2"}},
      {"three times",
       {code("00001", "", "1"), code("00002", "", "2"), code("00001", "", "3"),
        code("00001", "", "4")},
       {"CODIGO 00001 1 3"}},
      {"blank numbers are 0", {code("00001"), code("00002")}, {"QTD 0 1 2"}},
      {"two keys: the earlier second record first",
       {code("00002", "", "1"), code("00001", "", "2"), code("00001", "", "3"),
        code("00002", "", "4")},
       {"CODIGO 00001 2 3", "CODIGO 00002 1 4"}},
      {"two tags: in header order",
       {code("00001", "", "5"), code("00002", "", "5"), code("00001", "", "6")},
       {"CODIGO 00001 1 3", "QTD 5 1 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Snapshot(dir_.path());
    std::vector<std::string> thrown;
    try {
      Fill(c.rows);
    } catch (const DuplicateKeyError& e) {
      const RepeatedKey& r = e.repeat();
      thrown.push_back(r.tag + " " + r.key + " " + std::to_string(r.first_record) + " " +
                       std::to_string(r.second_record));
      EXPECT_NE(std::string(e.what()).find("\"" + r.key + "\""), std::string::npos) << e.what();
    }
    if (c.repeats.empty()) {
      EXPECT_EQ(thrown, std::vector<std::string>());
      continue;
    }
    EXPECT_EQ(thrown, std::vector<std::string>{c.repeats.front()});
    EXPECT_TRUE(Snapshot(dir_.path()) == before) << "files changed";

    // The check of records that are never written lists every repeat.
    auto t = Open();
    std::unique_ptr<CdxKeyCheck> check = t->NewKeyCheck();
    ASSERT_TRUE(check);
    const TableSchema& schema = t->schema();
    for (size_t i = 0; i < c.rows.size(); i++) {
      std::string record = t->EmptyRecord();
      for (const auto& [name, text] : c.rows[i]) {
        const FieldDef& f = schema.fields[static_cast<size_t>(schema.FindField(name))];
        StoreFieldText(f, text, t->conversion(), &record[f.offset]);
      }
      check->Add(static_cast<uint32_t>(i + 1), record.data());
    }
    std::vector<std::string> listed;
    for (const RepeatedKey& r : check->Repeats())
      listed.push_back(r.tag + " " + r.key + " " + std::to_string(r.first_record) + " " +
                       std::to_string(r.second_record));
    EXPECT_EQ(listed, c.repeats);
  }
}

// Tags over varchar fields: the key is the text up to its stored length, padded with blanks
// to the width as for a character field; a nullable one carries its marker. Written through the
// engine, read back by another engine; then with a NULL another program put in, and with a
// text repeated in the candidate tag.
TEST_F(KeysTest, VarcharTagsAreRebuiltAndReadBackByAnotherEngine) {
  WriteFile(dir_ / "t.cdx", testing::MakeIndex({
                                {"VC", "VC", 6},
                                {"UVC", "UPPER(VC)", 6, 0x64, "!EMPTY(VC)"},  // candidate
                                {"NVC", "NVC", 5, 0x62},                      // nullable
                            }));
  auto row = [](const char* code, const char* vc, const char* nvc) {
    return Row{{"CODIGO", code}, {"VC", vc}, {"NVC", nvc}};
  };
  const std::vector<Row> rows = {row("00001", "b", "wxyz"), row("00002", "A", ""),
                                 row("00003", "a b", "w"), row("00004", "", "xy"),
                                 row("00005", "abcdefgh", "w")};
  Fill(rows);
  EXPECT_EQ(testing::CheckCdx(ReadFile(dir_ / "t.cdx")), std::vector<std::string>());
#ifndef _WIN32  // no Perl under Wine
  // By hand: the blank text first, then byte order ("a b" before "abcdef"); the candidate
  // tag leaves the empty one out; the nullable tag's keys start with 0x80.
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "VC", "keys"), "4:,2:41,3:612062,5:616263646566,1:62\n");
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "UVC", ""), "2,3,5,1\n");
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "NVC", "keys"),
            "2:80,3:8077,5:8077,1:807778797a,4:807879\n");
  EXPECT_EQ(XbaseIndex(dir_ / "t.cdx", "NVC", "seek " + Hex("\x80xy")), "4:807879\n");
#endif

  // Another program sets NVC NULL in record 3 and leaves the old bytes and length behind:
  // the key is the NULL marker alone, first.
  std::string dbf = ReadFile(dir_ / "t.dbf");
  const TableSchema schema = ParseTableHeader(
      std::string_view(dbf).substr(0, std::min(dbf.size(), kMaxHeaderBytes)), dbf.size(), "t");
  dbf[schema.header_length + 2 * schema.record_length + kFlagsAt] |= 0x10;
  {
    FileStatus st;
    std::unique_ptr<File> in = File::Open(dir_ / "t.cdx", File::Mode::kReadShared, &st);
    std::unique_ptr<CdxIndex> index = CdxIndex::Load(*in, schema, "t");
    std::unique_ptr<CdxBuilder> builder = index->NewBuilder();
    for (uint32_t r = 1; r <= schema.record_count; r++)
      builder->Add(r, dbf.data() + schema.header_length + (r - 1) * schema.record_length);
    std::unique_ptr<File> out = File::Open(dir_ / "built.cdx", File::Mode::kCreateExclusive, &st);
    builder->WriteTo(*out);
  }
  EXPECT_EQ(testing::CheckCdx(ReadFile(dir_ / "built.cdx")), std::vector<std::string>());
#ifndef _WIN32
  EXPECT_EQ(XbaseIndex(dir_ / "built.cdx", "NVC", "keys"),
            "3:00,2:80,5:8077,1:807778797a,4:807879\n");
#endif

  // The same text but for its letter case twice in the candidate tag: refused, files kept.
  std::vector<Row> twice = rows;
  twice[4]["VC"] = "B";
  const auto before = Snapshot(dir_.path());
  std::string repeat = "(accepted)";
  try {
    Fill(twice);
  } catch (const DuplicateKeyError& e) {
    repeat = e.repeat().tag + " " + e.repeat().key + " " + std::to_string(e.repeat().first_record) +
             " " + std::to_string(e.repeat().second_record);
  }
  EXPECT_EQ(repeat, "UVC B 1 5");
  EXPECT_TRUE(Snapshot(dir_.path()) == before) << "files changed";
}

// Records another program wrote with NULL in a nullable field: their keys carry the NULL
// marker and come before every value.
TEST_F(KeysTest, NullValuesOfAnotherProgramSortFirst) {
  const std::string dbf = (testing::FixtureDir() / "format/vfp.dbf").string();
  const std::string bytes = ReadFile(dbf);
  const TableSchema schema =
      ParseTableHeader(std::string_view(bytes).substr(0, std::min(bytes.size(), kMaxHeaderBytes)),
                       bytes.size(), dbf);
  WriteFile(dir_ / "n.cdx", testing::MakeIndex({{"APELIDO", "UPPER(APELIDO)", 16, 0x62}}));
  FileStatus st;
  std::unique_ptr<File> in = File::Open(dir_ / "n.cdx", File::Mode::kReadShared, &st);
  std::unique_ptr<CdxIndex> index = CdxIndex::Load(*in, schema, "vfp");
  std::unique_ptr<CdxBuilder> builder = index->NewBuilder();
  for (uint32_t r = 1; r <= schema.record_count; r++)
    builder->Add(r, bytes.data() + schema.header_length + (r - 1) * schema.record_length);
  {
    std::unique_ptr<File> out = File::Open(dir_ / "built.cdx", File::Mode::kCreateExclusive, &st);
    builder->WriteTo(*out);
  }
  const std::string built = ReadFile(dir_ / "built.cdx");
  EXPECT_EQ(testing::CheckCdx(built), std::vector<std::string>());
#ifndef _WIN32  // no Perl under Wine
  // The fixture's JSON: APELIDO is NULL in records 2, 6, 9 and 14, blank in 3 and 12.
  const std::string keys = XbaseIndex(dir_ / "built.cdx", "APELIDO", "keys");
  EXPECT_EQ(keys.substr(0, keys.find(",3:")), "2:00,6:00,9:00,14:00") << keys;
  EXPECT_EQ(XbaseIndex(dir_ / "built.cdx", "APELIDO", ""), "2,6,9,14,3,12,1,4,5,7,10,11,8,13,15\n");
#endif
}

// What stays refused, with nothing changed: a nullable tag whose key has no room for its
// marker, the 0x02 bit outside Visual FoxPro (a temporary or partial index there), and a
// primary key in another collation or as a bit vector.
TEST_F(KeysTest, TagsThatCannotBeKeptRightAreRefused) {
  auto at = [](size_t tag, size_t offset) { return 1536 + 1536 * tag + offset; };
  struct Case {
    const char* what;
    uint8_t version;
    std::vector<TagSpec> tags;
    size_t collation_at;  // 0: none written
    std::string reason;
  } cases[] = {
      {"nullable character key without its marker",
       0x30,
       {{"APELIDO", "APELIDO", 8, 0x62}},
       0,
       "etiqueta APELIDO do índice: o tamanho da chave, 8 bytes, não é o da expressão mais o byte "
       "que "
       "marca NULL (8 + 1 bytes): a etiqueta não segue o formato de chave de campo que aceita "
       "NULL e não pode ser refeita"},
      {"nullable numeric key without its marker",
       0x30,
       {{"QTD", "QTD", 8, 0x66}},
       0,
       "etiqueta QTD do índice: o tamanho da chave, 8 bytes, não é o da expressão mais o byte que "
       "marca "
       "NULL (8 + 1 bytes)"},
      {"marker bit outside Visual FoxPro",
       0x03,
       {{"CODIGO", "CODIGO", 6, 0x62}},
       0,
       "etiqueta CODIGO do índice: tem as opções 0x02 (índice temporário ou parcial), que o "
       "Importador não sabe refazer"},
      {"primary key in another collation",
       0x30,
       {{"CODIGO", "CODIGO", 5, 0x64}},
       at(0, 494),
       "etiqueta CODIGO do índice: está na ordenação GENERAL, e o Importador só refaz a ordem de "
       "máquina (MACHINE)"},
      {"primary key as a bit vector",
       0x30,
       {{"CODIGO", "CODIGO", 5, 0x74}},
       0,
       "etiqueta CODIGO do índice: tem as opções 0x10 (índice de vetor de bits)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FieldSpec> fields = kFields;
    if (c.version != 0x30) fields = {{"CODIGO", 'C', 5}};
    WriteFile(dir_ / "r.dbf", testing::MakeTable(c.version, 0x01, fields));
    std::string cdx = testing::MakeIndex(c.tags);
    if (c.collation_at != 0) cdx.replace(c.collation_at, 7, "GENERAL");
    WriteFile(dir_ / "r.cdx", cdx);
    const auto before = Snapshot(dir_.path());
    std::string message = "(opened)";
    try {
      Open("r.dbf");
    } catch (const TableError& e) {
      message = e.what();
    }
    const std::string want =
        "Unable to open table: " + AbsolutePath(dir_ / "r.dbf") + " (" + c.reason;
    EXPECT_EQ(message.substr(0, want.size()), want);
    EXPECT_TRUE(Snapshot(dir_.path()) == before) << "files changed";
  }
}

// The time-keeping system's tables with their keys marked as primary or candidate, loaded by
// the import.
class KeysImportTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LayPontoFolders(root(), "ponto", &settings_); }
  fs::path root() const { return dir_.path() / "ponto"; }
  std::string Export(const std::string& name, const std::string& bytes) {
    return testing::WriteExport(root(), name, bytes);
  }
  // Sets `options` on the tag `tag` of the index at `cdx`; returns the header's offset.
  static uint32_t MarkTag(const fs::path& dbf, const fs::path& cdx, const std::string& tag,
                          uint8_t options) {
    TableReader reader(dbf.string());
    uint32_t at = 0;
    {
      FileStatus st;
      std::unique_ptr<File> f = File::Open(cdx.string(), File::Mode::kReadShared, &st);
      std::unique_ptr<CdxIndex> index = CdxIndex::Load(*f, reader.schema(), "t");
      for (const CdxTag& t : index->tags())
        if (t.name == tag) at = t.header_offset;
    }
    EXPECT_NE(at, 0u) << tag;
    std::string bytes = ReadFile(cdx);
    bytes[at + 14] = static_cast<char>(options);
    WriteFile(cdx, bytes);
    return at;
  }

  ScratchDir dir_;
  ImportSettings settings_;
};

TEST_F(KeysImportTest, EmployeeTableWithAPrimaryCodeTagLoads) {
  const fs::path dbf = root() / "export/funciona.dbf", cdx = root() / "export/funciona.cdx";
  const uint32_t at = MarkTag(dbf, cdx, "CODIGO", 0x64);

  // 4500 lines in no key order: the very index the import writes with the tag unmarked, the
  // mark kept.
  const fs::path reference = testing::FixtureDir() / "employee-bytes";
  LoadStage(Stages()[0], Export("funcionarios.txt", ReadFile(reference / "funcionarios.txt")),
            settings_, nullptr);
  std::string want = ReadFile(reference / "funciona.cdx");
  want[at + 14] = 0x64;
  EXPECT_TRUE(ReadFile(cdx) == want);

  const std::string sample = testing::SampleExport("funcionarios.txt");
  LoadStage(Stages()[0], Export("funcionarios.txt", sample), settings_, nullptr);
  const fs::path loaded = testing::FixtureDir() / "ponto-loaded/export";
  testing::ExpectRecordsOf(dbf, loaded / "funciona.json");
  testing::ExpectTagsOf(dbf, loaded / "funciona.json");
#ifndef _WIN32  // no Perl under Wine
  EXPECT_EQ(XbaseIndex(cdx.string(), "CODIGO", ""), "1,2,3,4,5,6,7,8,9,10\n");
#endif
}

// The sample with an empty line after the first, and the code of its third record given
// again to its seventh: file lines 4 and 8.
std::string SampleWithRepeatedCode() {
  const std::string sample = testing::SampleExport("funcionarios.txt");
  std::vector<std::string> lines;
  for (size_t at = 0; at < sample.size();) {
    size_t end = sample.find("\r\n", at);
    lines.push_back(sample.substr(at, end - at));
    at = end + 2;
  }
  lines[6].replace(0, 5, "00003");
  lines.insert(lines.begin() + 1, "");
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST_F(KeysImportTest, RepeatedCodeAgainstACandidateTagIsRefusedWithBothLines) {
  const fs::path dbf = root() / "export/funciona.dbf", cdx = root() / "export/funciona.cdx";
  MarkTag(dbf, cdx, "CODIGO", 0x64);
  const std::string path = Export("funcionarios.txt", SampleWithRepeatedCode());
  const std::string want =
      "A etiqueta CODIGO do índice de " + AbsolutePath(dbf.string()) +
      " é chave primária ou candidata e não admite chaves repetidas, mas a chave \"00003\" se "
      "repete: linha 4 e linha 8 do arquivo de exportação. Corrija o arquivo e importe de "
      "novo; a tabela não foi alterada";

  const auto before = Snapshot(root());
  // Keys held in memory, and keys sorted in runs on disk as a table too large for memory
  // has them: the same repeat is found either way.
  for (uint64_t key_memory : {kIndexKeyMemory, uint64_t{64}}) {
    SCOPED_TRACE(key_memory);
    ImportSettings settings = settings_;
    settings.tables.index_key_memory = key_memory;
    try {
      LoadStage(Stages()[0], path, settings, nullptr);
      ADD_FAILURE() << "loaded";
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), want);
      EXPECT_EQ(e.line(), 8u);
      EXPECT_EQ(e.file(), path);
    }
    EXPECT_TRUE(Snapshot(root()) == before) << "the tables' folder changed";
  }

  std::vector<std::string> problems;
  uint64_t bad = VerifyExportFile(
      Stages()[0], path, settings_,
      [&](const ImportError& e) {
        problems.push_back("linha " + std::to_string(e.line()) + ": " + e.what());
      },
      nullptr);
  EXPECT_EQ(bad, 1u);
  EXPECT_EQ(problems, std::vector<std::string>{"linha 8: " + want});
  EXPECT_TRUE(Snapshot(root()) == before) << "the check changed a file";

#if defined(IMPORTADOR_CLI) && !defined(_WIN32)
  // The batch tool says the same, importing and checking.
  for (const char* verify : {"", "--verificar "}) {
    SCOPED_TRACE(verify);
    const std::string out = dir_ / "out.txt";
    const std::string command = std::string("\"" IMPORTADOR_CLI "\" ") + verify +
                                "--separador-decimal , --funcionarios \"" + path + "\" > \"" + out +
                                "\" 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(ReadFile(out).find(path + ", linha 8: " + want), std::string::npos) << ReadFile(out);
  }
  EXPECT_TRUE(Snapshot(root()) == before) << "the batch tool changed a file";
#endif
}

// A union table of Visual FoxPro whose code accepts NULL and is the primary key, and whose
// description is a varchar: the import writes each description with its length, nothing
// NULL, and the key with its marker.
TEST_F(KeysImportTest, VisualFoxProTableWithNullableKeyAndVarcharLoads) {
  const fs::path dbf = root() / "export/sindicat.dbf", cdx = root() / "export/sindicat.cdx";
  WriteFile(dbf, testing::MakeTable(0x30, 0x01,
                                    {{"CODIGO_SID", 'C', 3, 0, 0x02},
                                     {"DESC_SID", 'V', 50, 0, 0x02},
                                     {"_NullFlags", '0', 1, 0, 0x05}}));
  WriteFile(cdx, testing::MakeIndex({{"CODIGO", "CODIGO_SID", 4, 0x66}}));
  const std::string sample = testing::SampleExport("sindicatos.txt");
  // Lines 3 and 1 swapped: the key order is not the record order.
  const std::string path = Export(
      "sindicatos.txt", sample.substr(sample.rfind("003")) + sample.substr(0, sample.rfind("003")));
  LoadStage(Stages()[3], path, settings_, nullptr);

  // Bits: CODIGO_SID null 0x01, DESC_SID length 0x02, DESC_SID null 0x04.
  {
    TableReader reader(dbf.string());
    ASSERT_EQ(reader.record_count(), 3u);
    const char* const codes[] = {"003", "001", "002"};
    for (uint32_t r = 1; r <= 3; r++) {
      SCOPED_TRACE(r);
      const std::string record = reader.Record(r);
      EXPECT_EQ(record.substr(1, 3), codes[r - 1]);
      const std::string desc = record.substr(4, 50);
      const size_t length = static_cast<uint8_t>(desc[49]);
      ASSERT_LT(length, 50u);
      EXPECT_TRUE(desc.starts_with("SIND"));
      EXPECT_NE(desc[length - 1], ' ');  // the import trims the description
      EXPECT_EQ(desc.substr(length, 49 - length), std::string(49 - length, '\0'));
      EXPECT_EQ(static_cast<uint8_t>(record[54]), 0x02);
    }
  }
  EXPECT_EQ(testing::CheckCdx(ReadFile(cdx)), std::vector<std::string>());
#ifndef _WIN32  // no Perl under Wine
  EXPECT_EQ(XbaseIndex(cdx.string(), "CODIGO", "keys"), "2:80303031,3:80303032,1:80303033\n");
#endif

  // The same code twice: refused in the import and in the check alike.
  const std::string twice = Export("sindicatos.txt", sample + "\r\n" + sample.substr(0, 56));
  const auto before = Snapshot(root());
  std::string message = "(loaded)";
  try {
    LoadStage(Stages()[3], twice, settings_, nullptr);
  } catch (const ImportError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("a chave \"001\" se repete: linha 1 e linha 5 do arquivo"),
            std::string::npos)
      << message;
  EXPECT_TRUE(Snapshot(root()) == before) << "the tables' folder changed";
  std::vector<std::string> problems;
  VerifyExportFile(
      Stages()[3], twice, settings_, [&](const ImportError& e) { problems.push_back(e.what()); },
      nullptr);
  EXPECT_EQ(problems, std::vector<std::string>{message});
}

// The check (--verificar) and the import agree on the keys of a primary or candidate tag,
// though the check never writes its records: autoincrement numbers, RECNO() in a key or a
// FOR condition, and a key of binary bytes, named readably by both.
TEST_F(KeysImportTest, CheckAndImportAgreeOnEveryCandidateKey) {
  const fs::path dbf = root() / "export/sindicat.dbf", cdx = root() / "export/sindicat.cdx";
  const std::string sample = testing::SampleExport("sindicatos.txt");
  // The three unions, then the first again: code 001 on lines 1 and 4.
  const std::string path =
      Export("sindicatos.txt", sample + sample.substr(0, sample.find('\n') + 1));
  struct Case {
    const char* what;
    TagSpec tag;
    std::string repeat;  // what both say of the repeat; empty: none, the import loads
    std::string keys;    // loaded: the tag's keys as XBase::Index reads them
  } cases[] = {
      {"autoincrement primary key in BINTOC",
       {"PK", "BINTOC(ID)", 4, 0x64},
       "",
       "1:80000001,2:80000002,3:80000003,4:80000004"},
      {"autoincrement primary key", {"PK", "ID", 4, 0x64}, "", ""},
      {"RECNO() in the FOR condition", {"COD", "CODIGO_SID", 3, 0x64, "RECNO() < 4"}, "", ""},
      {"RECNO() in the key",
       {"COD", "CODIGO_SID+STR(RECNO(),1)", 4, 0x64},
       "",
       "1:30303131,4:30303134,2:30303232,3:30303333"},
      {"code repeated", {"COD", "CODIGO_SID", 3, 0x64}, "a chave \"001\" se repete", ""},
      {"ISNULL in the FOR condition",
       {"COD", "CODIGO_SID", 3, 0x64, "!ISNULL(OBS)"},
       "a chave \"001\" se repete",
       ""},
      {"NVL in the key",
       {"COD", "NVL(OBS,'x')+CODIGO_SID", 8, 0x64},
       "a chave \"     001\" se repete",
       ""},
      {"binary key repeated",
       {"BIN", "BINTOC(VAL(CODIGO_SID))", 4, 0x64},
       "a chave \"0x80000001\" se repete",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string table = testing::MakeTable(
        0x30, 0x01,
        {{"ID", 'I', 4, 0, 0x0C},
         {"CODIGO_SID", 'C', 3},
         {"DESC_SID", 'C', 50},
         {"OBS", 'C', 5, 0, 0x02},  // never NULL in the records the import writes
         {"_NullFlags", '0', 1, 0, 0x05}});
    table[32 + 19] = 1;  // ID: next value 1, step 1
    table[32 + 23] = 1;
    WriteFile(dbf, table);
    WriteFile(cdx, testing::MakeIndex({c.tag}));

    std::vector<std::string> problems;
    VerifyExportFile(
        Stages()[3], path, settings_, [&](const ImportError& e) { problems.push_back(e.what()); },
        nullptr);
    std::string message;
    try {
      LoadStage(Stages()[3], path, settings_, nullptr);
    } catch (const ImportError& e) {
      message = e.what();
    }
    if (c.repeat.empty()) {
      EXPECT_EQ(problems, std::vector<std::string>());
      EXPECT_EQ(message, "");
#ifndef _WIN32  // no Perl under Wine
      if (!c.keys.empty()) {
        EXPECT_EQ(XbaseIndex(cdx.string(), c.tag.name, "keys"), c.keys + "\n");
      }
#endif
      continue;
    }
    EXPECT_NE(message.find(c.repeat + ": linha 1 e linha 4 do arquivo"), std::string::npos)
        << message;
    EXPECT_EQ(problems, std::vector<std::string>{message});
  }
}

}  // namespace
}  // namespace importador
