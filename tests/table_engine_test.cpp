// The table object: where it finds its files, what it refuses and with which words, and what
// it leaves on disk.
#include <gtest/gtest.h>

#include <functional>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table.h"
#include "tables/table_reader.h"
#include "tests/support/fixed_clock.h"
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
      {"zap without exclusive use",
       [&] {
         auto t = Make("dbase3.dbf", false);
         t->Open();
         t->Zap();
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

TEST_F(TableTest, ZapKeepsTheStructure) {
  std::string before = testing::ReadFile(dir_ / "fox2memo.dbf");
  auto t = Make("fox2memo.dbf");
  t->Open();
  t->Zap();
  EXPECT_EQ(t->RecordCount(), 0u);
  t->Close();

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
    std::string command = "perl " IMPORTADOR_SOURCE_DIR "/tests/support/xbase_index_order.pl \"" +
                          (dir_ / (name + ".cdx")) + "\" " + tag["name"].get<std::string>() + " " +
                          type;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string order;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, out)) order.append(buf, n);
    EXPECT_EQ(pclose(out), 0) << command;
    std::string want;
    for (const auto& r : tag["recnos"])
      want += (want.empty() ? "" : ",") + std::to_string(r.get<int>());
    EXPECT_EQ(order, want + "\n") << name << " tag " << tag["name"];
  }
}
#endif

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

}  // namespace
}  // namespace importador
