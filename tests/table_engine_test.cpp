// The table object: where it finds its files, what it refuses and with which words, and what
// it leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/table.h"
#include "tables/table/table_reader.h"
#include "tests/support/cdx_check.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/table_maker.h"
#include "tests/support/test_files.h"

namespace importador {
namespace {

using testing::ScratchDir;

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TableError& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(TablePath, DirectoryRules) {
  Database sis{"SIS", "/dados/FOLHA/FIRMA1"};
  Database slash{"BARRA", "/dados/"};
  std::vector<const Database*> dbs = {&sis, &slash};
  struct Case {
    const char* table;
    const char* database;
    const char* expected;
  } cases[] = {
      {"C:\\outro\\funciona.dbf", "SIS", "C:\\outro\\funciona.dbf"},  // TableName's directory wins
      {"sub/secao.dbf", "SIS", "sub/secao.dbf"},
      {"secao.dbf", "D:\\FOLHA", "D:\\FOLHA\\secao.dbf"},      // holds a backslash
      {"secao.dbf", "D:", "D:\\secao.dbf"},                    // holds a colon
      {"secao.dbf", "./dados", "./dados\\secao.dbf"},          // holds a dot
      {"secao.dbf", "sis", "/dados/FOLHA/FIRMA1\\secao.dbf"},  // alias, case ignored
      {"secao.dbf", "BARRA", "/dados/secao.dbf"},              // separator not doubled
      {"FUNCAO", "SIS", "/dados/FOLHA/FIRMA1\\FUNCAO.DBF"},    // extension added
      {"funciona.dbf", "", "funciona.dbf"},                    // current directory
      {"tabela.x", "", "tabela.x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveTablePath(c.table, c.database, dbs), c.expected)
        << c.table << " " << c.database;
  EXPECT_EQ(MessageOf([&] { ResolveTablePath("secao.dbf", "NAOEXISTE", dbs); }),
            "Invalid DatabaseName value : NAOEXISTE");
}

// A table that keeps the settings it is to be opened with.
class TestTable : public Table {
 public:
  TestTable(std::string name, TableSettings settings)
      : Table(std::move(name), {}), settings_(settings) {}
  void Open() { Table::Open(settings_); }

 private:
  TableSettings settings_;
};

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::CopyFixture("format", dir_.path()); }

  std::unique_ptr<TestTable> Make(const std::string& file, bool exclusive = true) {
    TableSettings settings{.Exclusive = exclusive, .clock = &clock_};
    auto t = std::make_unique<TestTable>("ibdTeste", settings);
    t->TableName = dir_ / file;
    return t;
  }

  std::string Full(const std::string& file) { return AbsolutePath(dir_ / file); }

  FixedClock clock_{{.year = 2026, .month = 12, .day = 12}};
  ScratchDir dir_;
};

TEST_F(TableTest, ExactMessages) {
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string expected;
  } cases[] = {
      {"missing table", [&] { Make("naoha.dbf")->Open(); },
       "Table, file or directory does not exist.\rFile: " + Full("naoha.dbf")},
      {"table held by another",
       [&] {
         auto a = Make("fox2memo.dbf"), b = Make("fox2memo.dbf", false);
         a->Open();
         b->Open();
       },
       "Unable to open table: " + Full("fox2memo.dbf") +
           " (está em uso por outro programa; feche esse programa e tente de novo)"},
      {"replacement without exclusive use",
       [&] {
         auto t = Make("dbase3.dbf", false);
         t->Open();
         t->StartReplace();
       },
       "Table must be opened in Exclusive mode to perform this operation"},
      {"unknown database",
       [&] {
         Table t("ibdSecao", {});
         t.TableName = "secao.dbf";
         t.DatabaseName = "NAOEXISTE";
         t.Open({.clock = &clock_});
       },
       "Invalid DatabaseName value : NAOEXISTE"},
      {"unknown field",
       [&] {
         auto t = Make("dbase3.dbf");
         t->Open();
         t->Append();
         t->FieldByName("codigo_fun");
       },
       "ibdTeste: Field 'codigo_fun' not found"},
      {"small number too wide",
       [&] {
         auto t = Make("fox2memo.dbf");
         t->Open();
         t->StartReplace();
         t->Append();
         t->FieldByName("QTDE").AsString("32767");  // valid small number, five digits in N4
         t->Post();
       },
       "Translate error. Value out of bounds"},
      {"decimal number too wide",
       [&] {
         auto t = Make("fox2memo.dbf");
         t->Open();
         t->StartReplace();
         t->Append();
         t->FieldByName("salario").AsString("123456789");  // N10.2 holds 7 integer digits
         t->Post();
       },
       "Translate error. Value out of bounds"},
      {"date refused",
       [&] {
         auto t = Make("dbase3.dbf");
         t->Open();
         t->Append();
         t->FieldByName("DATA").AsString("  /  /    ");
       },
       "''  /  /    '' is not a valid date"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.action), c.expected) << c.what;

  // A type the import cannot set is refused by name.
  std::string m = MessageOf([&] {
    auto t = Make("vfp.dbf");
    t->Open();
    t->FieldByName("saldo");
  });
  EXPECT_NE(m.find("SALDO"), std::string::npos) << m;
}

// Emptied by a replacement with no records, as an export file with no lines empties it.
TEST_F(TableTest, ZapKeepsTheStructure) {
  std::string before = testing::ReadFile(dir_ / "fox2memo.dbf");
  auto t = Make("fox2memo.dbf");
  t->Open();
  t->StartReplace();
  t->CommitReplace();
  t->Close();
  EXPECT_EQ(TableReader(dir_ / "fox2memo.dbf").record_count(), 0u);

  std::string after = testing::ReadFile(dir_ / "fox2memo.dbf");
  uint16_t header_length = static_cast<uint8_t>(before[8]) | (static_cast<uint8_t>(before[9]) << 8);
  ASSERT_EQ(after.size(), header_length + 1u);
  EXPECT_EQ(after.back(), '\x1A');
  EXPECT_EQ(after.substr(0, 1), before.substr(0, 1));
  EXPECT_EQ(after.substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(after.substr(8, header_length - 8), before.substr(8, header_length - 8));

  std::string memo = testing::ReadFile(dir_ / "fox2memo.fpt");
  EXPECT_EQ(memo, testing::ReadFile(testing::FixtureDir() / "format/zapped.fpt"));
}

std::string TextFor(const FieldDef& f, const std::string& value) {
  if (f.type == 'D' && value.size() == 8)
    return value.substr(6, 2) + "/" + value.substr(4, 2) + "/" + value.substr(0, 4);
  return testing::Utf8ToCp1252(value);
}

// Every value of the fixture tables, set through the engine as text, reads back the same.
class RefillTest : public TableTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Replaces the table's records by those of its JSON, every settable field set from text.
  nlohmann::json Refill(const std::string& name) {
    nlohmann::json json = testing::ReadJson(dir_.path() / (name + ".json"));
    auto t = Make(name + ".dbf");
    t->Open();
    t->StartReplace();
    for (const auto& jr : json["records"]) {
      t->Append();
      for (const FieldDef& f : t->schema().fields) {
        if (f.is_system() || f.is_autoincrement() || KindOf(f) == FieldKind::kUnsupported) continue;
        const auto& v = jr["values"][f.name];
        if (!v.is_null()) t->FieldByName(f.name).AsString(TextFor(f, v.get<std::string>()));
      }
      t->Post();
    }
    t->CommitReplace();
    t->Close();
    return json;
  }
};

TEST_P(RefillTest, ValuesReadBackAfterRefill) {
  std::string name = GetParam();
  nlohmann::json json = Refill(name);

  TableReader reader(dir_ / (name + ".dbf"));
  ASSERT_EQ(reader.record_count(), json["records"].size());
  EXPECT_EQ(
      testing::ReadFile(dir_ / (name + ".dbf")).size(),
      reader.schema().header_length + reader.record_count() * reader.schema().record_length + 1u);
  uint32_t recno = 0;
  for (const auto& jr : json["records"]) {
    std::string rec = reader.Record(++recno);
    EXPECT_EQ(rec[0], ' ');
    for (const FieldDef& f : reader.schema().fields) {
      if (f.is_system()) continue;
      SCOPED_TRACE(name + " record " + std::to_string(recno) + " " + f.name);
      std::string got = reader.Value(rec, f).value_or("(null)");
      const auto& v = jr["values"][f.name];
      if (f.is_autoincrement()) {
        EXPECT_EQ(got,
                  std::to_string(
                      json["fields"][&f - &reader.schema().fields[0]]["autoinc_next"].get<int>() +
                      static_cast<int>(recno) - 1));
      } else if (KindOf(f) == FieldKind::kUnsupported) {
        EXPECT_TRUE(got.empty() || got.find_first_not_of("0.") == std::string::npos) << got;
      } else if (v.is_null()) {
        EXPECT_EQ(got, std::string(f.type == 'C' ? f.length : 0, ' '));
      } else {
        EXPECT_EQ(got, testing::Utf8ToCp1252(v.get<std::string>()));
      }
    }
  }
}

#ifndef _WIN32
// The record numbers of a tag in the order Perl's XBase::Index walks it, comma separated;
// "(failed)" when the reader stops with an error.
std::string IndependentTagOrder(const std::string& cdx, const std::string& tag,
                                const std::string& type) {
  std::string command = "perl " IMPORTADOR_SOURCE_DIR "/tests/support/xbase_index_order.pl \"" +
                        cdx + "\" " + tag + " " + type;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "(failed)";
  std::string order;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, out)) order.append(buf, n);
  if (pclose(out) != 0) return "(failed)";
  if (!order.empty() && order.back() == '\n') order.pop_back();
  return order;
}

std::string Joined(const std::vector<uint32_t>& recnos) {
  std::string text;
  for (uint32_t r : recnos) text += (text.empty() ? "" : ",") + std::to_string(r);
  return text;
}

// The refilled tables, read by independent readers from Debian (python3-dbfread, python3-dbf).
TEST_P(RefillTest, IndependentReadersAgree) {
  std::string name = GetParam();
  nlohmann::json json = Refill(name);
  // python3-dbf cannot read the null flags of Visual FoxPro tables at all.
  std::vector<std::string> readers = {"dbfread"};
  if (name != "vfp") readers.push_back("dbf");
  for (const std::string& reader : readers) {
    std::string command =
        "/usr/bin/python3 " IMPORTADOR_SOURCE_DIR "/tests/support/independent_read.py " + reader +
        " \"" + (dir_ / (name + ".dbf")) + "\" \"" + (dir_ / (name + ".json")) + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The rebuilt index, walked by Perl's XBase::Index: character and numeric tags in the
  // order the fixture lists (it walks a descending tag in stored, ascending, order).
  for (const auto& tag : json["tags"]) {
    std::string type = tag["key_type"].get<std::string>();
    if ((type != "C" && type != "N") || tag["descending"].get<bool>()) continue;
    std::string order =
        IndependentTagOrder(dir_ / (name + ".cdx"), tag["name"].get<std::string>(), type);
    EXPECT_EQ(order, Joined(tag["recnos"].get<std::vector<uint32_t>>()))
        << name << " tag " << tag["name"];
  }
}
#endif

#ifndef _WIN32
// Visual FoxPro tags that keep integers short through BINTOC, or order by RECNO(), with the
// other functions hand-written tags use: after an import the index holds every record in the
// order of the values, as an independent reader walks it, and each key is VFP's bytes.
TEST_F(TableTest, BinaryAndRecordNumberTagsAreRebuiltInValueOrder) {
  const std::vector<testing::TagSpec> tags = {
      {"IDBIN", "BINTOC(ID)", 4},
      {"QTDBIN", "BINTOC(QTD,2)", 2},
      {"ORDEM", "RECNO()", 8},
      {"INVERSA", "-RECNO()", 8},
      {"CODLIMPO", "STRTRAN(CODIGO,'.','')", 8},
      {"DIAS", "BINTOC(NASC-{^2000-01-01})", 4},
      {"INICIAIS", "CHR(ASC(CODIGO)+1)+STR(AT('.',CODIGO),1)", 2},
      {"RECENTES", "CODIGO", 8, 0x60, "RECNO() > 3"},
  };
  const std::string dbf = dir_ / "vfpbin.dbf";
  testing::WriteFile(
      dbf,
      testing::MakeTable(0x30, kTableHasCdx,
                         {{"ID", 'I', 4}, {"CODIGO", 'C', 8}, {"QTD", 'N', 6}, {"NASC", 'D', 8}}));
  testing::WriteFile(dir_ / "vfpbin.cdx", testing::MakeIndex(tags));
  struct Row {
    int32_t id;
    std::string codigo;
    int qtd;
    std::string nasc;  // dd/mm/yyyy
    long days;         // from 2000-01-01
  } rows[] = {
      {5, "A.1", 300, "15/03/1990", -3579},
      {-3, "B.2.9", -7, "01/01/2000", 0},
      {70000, "A1", 300, "02/01/2000", 1},
      {0, "C..3", -32768, "31/12/1999", -1},
      {-2147483647, "A.0", 32767, "29/02/2024", 8825},
      {2147483647, "B2", 0, "01/03/2024", 8826},
      {7, "A.1", 12, "15/03/1990", -3579},
  };
  {
    auto t = Make("vfpbin.dbf");
    t->Open();
    t->StartReplace();
    for (const Row& r : rows) {
      t->Append();
      t->FieldByName("ID").AsString(std::to_string(r.id));
      t->FieldByName("CODIGO").AsString(r.codigo);
      t->FieldByName("QTD").AsString(std::to_string(r.qtd));
      t->FieldByName("NASC").AsString(r.nasc);
      t->Post();
    }
    t->CommitReplace();
    t->Close();
  }
  const std::string cdx = testing::ReadFile(dir_ / "vfpbin.cdx");
  testing::CdxCheckOptions options;
  options.pad["ORDEM"] = options.pad["INVERSA"] = 0;
  EXPECT_EQ(testing::CheckCdx(cdx, options), std::vector<std::string>());

  // The order each tag must have, from the values: by key, then by record number.
  auto order_by = [&](auto key_of, auto keep) {
    std::vector<uint32_t> recnos;
    for (uint32_t i = 1; i <= std::size(rows); ++i)
      if (keep(i)) recnos.push_back(i);
    std::stable_sort(recnos.begin(), recnos.end(), [&](uint32_t a, uint32_t b) {
      return key_of(rows[a - 1]) < key_of(rows[b - 1]);
    });
    return Joined(recnos);
  };
  auto all = [](uint32_t) { return true; };
  auto without_dots = [](const Row& r) {
    std::string s;
    for (char c : r.codigo)
      if (c != '.') s += c;
    return s;
  };
  auto initials = [](const Row& r) {
    size_t dot = r.codigo.find('.');
    return std::string(1, static_cast<char>(r.codigo[0] + 1)) +
           std::to_string(dot == std::string::npos ? 0 : dot + 1);
  };
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"IDBIN", {"C", order_by([](const Row& r) { return r.id; }, all)}},
      {"QTDBIN", {"C", order_by([](const Row& r) { return r.qtd; }, all)}},
      {"ORDEM", {"N", "1,2,3,4,5,6,7"}},
      {"INVERSA", {"N", "7,6,5,4,3,2,1"}},
      {"CODLIMPO", {"C", order_by(without_dots, all)}},
      {"DIAS", {"C", order_by([](const Row& r) { return r.days; }, all)}},
      {"INICIAIS", {"C", order_by(initials, all)}},
      {"RECENTES",
       {"C", order_by([](const Row& r) { return r.codigo; }, [](uint32_t i) { return i > 3; })}},
  };
  for (const auto& [tag, want] : expected) {
    EXPECT_EQ(IndependentTagOrder(dir_ / "vfpbin.cdx", tag, want.first), want.second)
        << "tag " << tag;
  }
}
#endif

// Some writers of Visual FoxPro tables leave every field's position in the record at 0: the
// positions are then those the widths give, the values land there, and the header goes back
// as it was read (only the count and the date of the last change differ).
TEST_F(TableTest, FieldPositionsOfZeroAreTakenFromTheWidths) {
  std::string bytes = testing::MakeTable(
      0x30, kTableHasCdx, {{"ID", 'I', 4}, {"CODIGO", 'C', 5}, {"QTD", 'N', 4}, {"DATA", 'D', 8}});
  for (size_t d = 32; bytes[d] != '\r'; d += 32) bytes.replace(d + 12, 4, std::string(4, '\0'));
  testing::WriteFile(dir_ / "zero.dbf", bytes);
  testing::WriteFile(
      dir_ / "zero.cdx",
      testing::MakeIndex({{"CODIGO", "CODIGO", 5}, {"QTD", "QTD", 8}, {"DATA", "DTOS(DATA)", 8}}));
  const char* const rows[][4] = {
      {"12", "bb", "7", "02/01/2024"}, {"-1", "aa", "-30", "31/12/2023"}, {"5", "cc", "0", ""}};
  {
    auto t = Make("zero.dbf");
    t->Open();
    t->StartReplace();
    for (const auto& r : rows) {
      t->Append();
      t->FieldByName("ID").AsString(r[0]);
      t->FieldByName("CODIGO").AsString(r[1]);
      t->FieldByName("QTD").AsString(r[2]);
      if (*r[3] != '\0') t->FieldByName("DATA").AsString(r[3]);
      t->Post();
    }
    t->CommitReplace();
    t->Close();
  }
  const std::string after = testing::ReadFile(dir_ / "zero.dbf");
  const uint16_t header_length = static_cast<uint16_t>(bytes.size() - 1);
  ASSERT_GT(after.size(), header_length);
  EXPECT_EQ(after.substr(0, 1), bytes.substr(0, 1));
  EXPECT_EQ(after.substr(8, header_length - 8), bytes.substr(8, header_length - 8));
  // Each value sits where the widths put it.
  EXPECT_EQ(after.substr(header_length, 22), std::string(" \x0C\0\0\0bb      720240102", 22));
  TableReader reader(dir_ / "zero.dbf");
  EXPECT_EQ(reader.Value(reader.Record(2), reader.schema().fields[2]), "-30");
#ifndef _WIN32
  EXPECT_EQ(IndependentTagOrder(dir_ / "zero.cdx", "CODIGO", "C"), "2,1,3");
  EXPECT_EQ(IndependentTagOrder(dir_ / "zero.cdx", "QTD", "N"), "2,3,1");
#endif
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefillTest,
                         ::testing::Values("dbase3", "fox2memo", "vfp", "big"));

// Records are written only as new contents of the whole table: a Post outside a replacement
// is refused and the table's files stay as they were.
TEST_F(TableTest, PostOutsideAReplacementIsRefusedAndWritesNothing) {
  const std::string before = testing::ReadFile(dir_ / "dbase3.dbf");
  auto t = Make("dbase3.dbf");
  t->Open();
  t->Append();
  t->FieldByName("CODIGO").AsString("C1");
  EXPECT_EQ(MessageOf([&] { t->Post(); }), "No replacement in progress");
  std::string record = t->EmptyRecord();
  EXPECT_EQ(MessageOf([&] { t->PostRecord(record.data()); }), "No replacement in progress");
  t->Close();
  EXPECT_EQ(testing::ReadFile(dir_ / "dbase3.dbf"), before);
}

TEST_F(TableTest, RollbackLeavesEveryFileAsItWas) {
  std::vector<std::string> files = {"vfp.dbf", "vfp.fpt", "vfp.cdx"};
  std::vector<std::string> before;
  for (auto& f : files) before.push_back(testing::ReadFile(dir_ / f));
  {
    auto t = Make("vfp.dbf");
    t->Open();
    t->StartReplace();
    for (int i = 0; i < 50; ++i) {
      t->Append();
      t->FieldByName("NOTAS").AsString("uma nota longa o bastante para ocupar blocos");
      t->FieldByName("CODIGO").AsString("X");
      t->Post();
    }
    t->Append();
    t->FieldByName("VALOR").AsString("99999999");  // out of bounds at Post
    EXPECT_THROW(t->Post(), TableError);
  }  // destroyed without commit
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(testing::ReadFile(dir_ / files[i]), before[i]) << files[i];
  for (auto& e : testing::fs::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().string().find(".novo"), std::string::npos) << e.path();
}

// A swap journal appears only whole; one that cannot be read is kept, and the table refused,
// rather than dropped with its swap half done.
TEST_F(TableTest, UnreadableSwapJournalIsNotDropped) {
  testing::WriteFile(dir_.path() / "dbase3.dbf.troca", "not a journal");
  std::string before = testing::ReadFile(dir_ / "dbase3.dbf");
  std::string m = MessageOf([&] { Make("dbase3.dbf")->Open(); });
  EXPECT_NE(m.find("dbase3.dbf.troca"), std::string::npos) << m;
  EXPECT_TRUE(testing::fs::exists(dir_.path() / "dbase3.dbf.troca"));
  EXPECT_EQ(testing::ReadFile(dir_ / "dbase3.dbf"), before);
}

TEST_F(TableTest, AutoIncrementAdvancesOnCommit) {
  auto t = Make("vfp.dbf");
  t->Open();
  t->StartReplace();
  for (int i = 0; i < 3; ++i) {
    t->Append();
    t->Post();
  }
  t->CommitReplace();
  t->Close();
  TableReader reader(dir_ / "vfp.dbf");
  EXPECT_EQ(reader.schema().fields[0].autoinc_next, 19u);  // was 16
  EXPECT_EQ(reader.Value(reader.Record(3), reader.schema().fields[0]), "18");
}

// A replacement given up hands out no numbers: the next one starts where the table stood, in
// its records and in the header's counter.
TEST_F(TableTest, AutoIncrementAfterACancelledReplacementStartsWhereTheTableStood) {
  auto t = Make("vfp.dbf");
  t->Open();
  t->StartReplace();
  for (int i = 0; i < 3; ++i) {
    t->Append();
    t->Post();
  }
  t->Close();  // rolled back; the same object opens the table again
  t->Open();
  t->StartReplace();
  for (int i = 0; i < 2; ++i) {
    t->Append();
    t->Post();
  }
  t->CommitReplace();
  t->Close();
  TableReader reader(dir_ / "vfp.dbf");
  EXPECT_EQ(reader.schema().fields[0].autoinc_next, 18u);
  EXPECT_EQ(reader.Value(reader.Record(1), reader.schema().fields[0]), "16");
  EXPECT_EQ(reader.Value(reader.Record(2), reader.schema().fields[0]), "17");
}

}  // namespace
}  // namespace importador
