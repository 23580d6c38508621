/*
 * Checks the expression compiler and evaluator against a fixed table that has one field of each
 * kind an expression reads. Each test compiles text with Expression::Compile over a list of
 * FieldDef entries, evaluates it over raw record bytes, and compares the result type, the static
 * width and the value. Character results are written through EvaluateCharacter into a buffer one
 * byte wider than width(), so an overrun shows, and again through Evaluate. Compile refusals are
 * matched by the exact ExprError text. RecordNumberScope supplies what RECNO() reads, and varchar
 * length and NULL state come from bits of a _NullFlags field.
 */
#include "tables/expr/expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/calendar.h"

namespace importador {
namespace {

using namespace std::string_literals;

// A table of every field kind an expression reads, and two records: a filled one (A) and a
// deleted one with every field empty (B).
class ExprTest : public ::testing::Test {
 protected:
  // Add lays the fields end to end from offset 1 in call order: NOME 1–10, SAL 11–19, DT 20–27,
  // ATIVO 28, QTD 29–32, SETOR 33–35, VALOR 36–43, PESO 44–51, HORA 52–59 and NOTAS 60–69, so
  // next_ ends at 70, the record length.
  ExprTest() {
    Add("NOME", 'C', 10);
    Add("SAL", 'N', 9, 2);
    Add("DT", 'D', 8);
    Add("ATIVO", 'L', 1);
    Add("QTD", 'I', 4);
    Add("SETOR", 'C', 3);
    Add("VALOR", 'Y', 8);
    Add("PESO", 'B', 8);
    Add("HORA", 'T', 8);
    Add("NOTAS", 'M', 10);

    // Every byte not written below stays a blank, including byte 0, which DELETED() reads as not
    // deleted for A.
    a_.assign(next_, ' ');
    Put(a_, "NOME", "\xE1lvaro    ");
    Put(a_, "SAL", "  1234.50");
    Put(a_, "DT", "20240131");
    Put(a_, "ATIVO", "T");
    // QTD holds a 4-byte little-endian two's complement integer: -7 as uint32_t is 0xFFFFFFF9,
    // stored as F9 FF FF FF.
    PutLe(a_, "QTD", static_cast<uint32_t>(-7), 4);
    Put(a_, "SETOR", "ab ");
    // VALOR holds a scaled 8-byte integer: the stored 123456 reads back as 12.3456, as
    // NumericAndDateResults checks.
    PutLe(a_, "VALOR", 123456, 8);  // 12.3456
    // PESO holds the raw bit pattern of the double 2.5, low byte first.
    PutLe(a_, "PESO", std::bit_cast<uint64_t>(2.5), 8);
    Put(a_, "HORA", std::string("\xB5\x8A\x25\x00\x8A\xC5\xF3\x02", 8));  // 2024-01-31 13:45:30.250
    // NOTAS is a memo field that expressions refuse (see Refusals), so its bytes are never read.
    Put(a_, "NOTAS", "        16");

    // In record B, blanks stand for empty C, N, D and L fields, and '*' in byte 0 marks it
    // deleted.
    b_.assign(next_, ' ');
    b_[0] = '*';
    // The binary fields are zeroed because blank bytes there would read as nonzero values; PutLe
    // stops at each field's own length, so size 8 also fits the 4-byte QTD.
    for (const char* binary : {"QTD", "VALOR", "PESO", "HORA"}) PutLe(b_, binary, 0, 8);
  }

  // Any letter other than 'A' selects record B.
  const std::string& Record(char which) const { return which == 'A' ? a_ : b_; }

  // Throws ExprError when the text is refused; the tests below depend on that type.
  std::unique_ptr<Expression> Compile(const std::string& text) const {
    return Expression::Compile(text, fields_);
  }

  std::vector<FieldDef> fields_;

 private:
  // Offsets follow the order of the calls, so reordering Add calls changes the layout every
  // fixture offset assumes.
  void Add(const char* name, char type, uint32_t length, uint8_t decimals = 0) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    f.offset = next_;
    next_ += length;
    fields_.push_back(f);
  }

  // Linear search by exact name; an unknown name throws logic_error, so a misspelt fixture name
  // stops the constructor instead of writing somewhere wrong.
  const FieldDef& Field(const char* name) const {
    for (const FieldDef& f : fields_) {
      if (f.name == name) return f;
    }
    throw std::logic_error(name);
  }

  // ASSERT_EQ inside a void helper returns only from this helper: a wrong-sized value fails the
  // test and leaves the record unchanged.
  void Put(std::string& rec, const char* name, const std::string& bytes) const {
    const FieldDef& f = Field(name);
    ASSERT_EQ(bytes.size(), f.length) << name;
    rec.replace(f.offset, f.length, bytes);
  }

  // Byte i receives bits 8i to 8i+7 of value, low byte first; bytes at or past size are zero. The
  // loop runs over the field's length, so a size larger than the field is cut to the field.
  void PutLe(std::string& rec, const char* name, uint64_t value, int size) const {
    const FieldDef& f = Field(name);
    for (int i = 0; i < static_cast<int>(f.length); ++i) {
      rec[f.offset + i] = i < size ? static_cast<char>(value >> (8 * i)) : 0;
    }
  }

  // Starts at 1 because byte 0 of each record is the deletion mark.
  uint32_t next_ = 1;
  std::string a_, b_;
};

// The size of expected is also the width the compiled expression must report.
struct CharCase {
  const char* expr;
  char record;
  std::string expected;  // exactly width() bytes
};

// Four-letter abbreviations such as uppe, SUBS, REPL and STRT compile here, and field names are
// matched without regard to case. STR(SAL) defaults to width 10 with no decimals, so 1234.5 rounds
// to 1235. A value too wide for STR fills the width with asterisks. BINTOC(QTD) adds 2^31 to -7,
// giving 0x7FFFFFF9, and writes it high byte first.
TEST_F(ExprTest, CharacterResultsAndWidths) {
  const CharCase cases[] = {
      {"NOME", 'A', "\xE1lvaro    "},
      {"nome", 'B', "          "},
      {"FUNCIONA->NOME", 'A', "\xE1lvaro    "},
      {"UPPER(NOME)", 'A', "\xC1LVARO    "},
      {"uppe(NOME)", 'A', "\xC1LVARO    "},
      {"LOWER('\xC1LVARO')", 'A', "\xE1lvaro"},
      {"NOME+SETOR", 'A', "\xE1lvaro    ab "},
      // The trimmed value is joined, then the key is padded to the static width.
      {"TRIM(NOME)+SETOR", 'A', "\xE1lvaroab     "},
      {"NOME-SETOR", 'A', "\xE1lvaroab     "},
      {"SETOR-NOME", 'A', "ab\xE1lvaro     "},
      {"SETOR-'x'", 'B', "x   "},
      {"ALLTRIM('  x  ')+'|'", 'A', "x|    "},
      {"LTRIM('  x')", 'A', "x  "},
      {"RTRIM(' x ')+'|'", 'A', " x| "},
      {"LEFT(NOME,3)", 'A', "\xE1lv"},
      {"LEFT(SETOR,5)", 'A', "ab "},
      {"RIGHT(TRIM(NOME),2)", 'A', "ro"},
      {"SUBSTR(NOME,2,3)", 'A', "lva"},
      {"SUBS(NOME,6)", 'A', "o    "},
      {"SUBSTR(SETOR,5,2)", 'A', ""},
      {"PADL(TRIM(SETOR),5)", 'A', "   ab"},
      {"PADR(TRIM(SETOR),5)", 'A', "ab   "},
      {"PADC(TRIM(SETOR),6,'*')", 'A', "**ab**"},
      {"PADL(NOME,4)", 'A', "\xE1lva"},
      {"SPACE(3)+'a'", 'A', "   a"},
      {"REPL('ab',3)", 'A', "ababab"},
      {"LEFT(REPLICATE(NOME,40),3)", 'A', "\xE1lv"},
      {"LEFT(NOME+NOME+NOME,2)", 'A', "\xE1l"},
      {"IIF(ATIVO,'yes','no')", 'A', "yes"},
      {"IIF(ATIVO,'yes','no')", 'B', "no "},
      {"DTOS(DT)", 'A', "20240131"},
      {"DTOS(DT)", 'B', "        "},
      {"DTOC(DT)", 'A', "31/01/2024"},
      {"DTOC(DT)", 'B', "  /  /    "},
      {"SETOR+DTOS(DT)", 'A', "ab 20240131"},
      {"DTOS(DT+1)", 'A', "20240201"},
      {"DTOS(DT-31)", 'A', "20231231"},
      {"DTOS(HORA)", 'A', "20240131"},
      {"DTOS(HORA)", 'B', "        "},
      {"DTOS(CTOD('31/01/2024'))", 'A', "20240131"},
      {"DTOS(CTOD('31/02/2024'))", 'A', "        "},
      {"DTOS({^2024-02-29})", 'A', "20240229"},
      {"DTOS({})", 'A', "        "},
      {"STR(SAL,10,2)", 'A', "   1234.50"},
      {"STR(SAL)", 'A', "      1235"},
      {"STR(SAL)", 'B', "         0"},
      {"STR(SAL,3)", 'A', "***"},
      {"STR(QTD,3)", 'A', " -7"},
      {"STR(-2.5,3)", 'A', " -3"},
      {"STR(1.005,5,2)", 'A', " 1.01"},
      {"STR(-0.4,2)", 'A', " 0"},
      {"STR(0.5,4,3)", 'A', "****"},
      {"STR(VALOR,8,4)", 'A', " 12.3456"},
      {"STR(DT-{^2024-01-01},3)", 'A', " 30"},
      {"STR(YEAR(DT),4)+STR(MONTH(DT),2)+STR(DAY(DT),2)", 'A', "2024 131"},
      // BINTOC: offset binary, most significant byte first, so keys sort like the values.
      {"BINTOC(QTD)", 'A', "\x7F\xFF\xFF\xF9"},
      {"BINTOC(QTD)", 'B', "\x80\0\0\0"s},
      {"BINTOC(QTD,4)", 'A', "\x7F\xFF\xFF\xF9"},
      {"BINTOC(SAL)", 'A', "\x80\0\x04\xD3"s},  // 1234.5 rounds to 1235
      {"BINTOC(-2.5,2)", 'A', "\x7F\xFD"},
      {"BINTOC(1000,2)", 'A', "\x83\xE8"},
      {"BINTOC(1000,'2')", 'A', "\x83\xE8"},
      {"BINTOC(-1,1)", 'A', "\x7F"},
      {"BINTOC(300,1)", 'A', "\xFF"},  // held to the range, not wrapped round
      {"BINTOC(-300,1)", 'A', "\0"s},
      {"BINTOC(1,8)", 'A', "\xBF\xF0\0\0\0\0\0\0"s},
      {"BINTOC(-1,8)", 'A', "\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"BINTOC(QTD)+SETOR", 'A',
       "\x7F\xFF\xFF\xF9"
       "ab "},
      {"CHR(65)+CHR(321)+CHR(QTD)", 'A', "AA\xF9"},
      {"CHR(ASC(SETOR)+1)", 'A', "b"},
      {"STRTRAN(NOME,'a')", 'A', "\xE1lvro     "},
      {"STRTRAN(NOME,'a','')+'|'", 'A', "\xE1lvro    | "},
      {"STRTRAN(SETOR,'b','B')", 'A', "aB "},
      {"STRTRAN('a.b.c.d','.','-',2,1)", 'A', "a.b-c.d"},
      {"STRTRAN('a.b.c.d','.','-',2)", 'A', "a.b-c-d"},
      {"STRTRAN('a.b.c.d','.','',1,0)", 'A', "a.b.c.d"},
      {"STRTRAN('a..b','..','.')", 'A', "a.b "},
      {"STRTRAN('abc','','xyz')", 'A', "abc"},
      {"STRT(NOME,SETOR)", 'A', "\xE1lvaro    "},
      {"TTOC(HORA,1)", 'A', "20240131134530"},
      {"TTOC(HORA,1)", 'B', "              "},
      {"TTOC(HORA,3)", 'A', "2024-01-31T13:45:30"},
      {"TTOC(HORA)", 'A', "31/01/2024 01:45:30 PM"},
      {"TTOC(HORA-49530)", 'A', "31/01/2024 12:00:00 AM"},
      {"TTOC(HORA,2)", 'A', "01:45:30 PM"},
      {"TTOC(HORA-6000,2)", 'A', "12:05:30 PM"},
      {"TTOC(HORA,2)", 'B', "           "},
      {"TTOC(HORA-6000,1)", 'A', "20240131120530"},
      {"TTOC(HORA+36870,1)", 'A', "20240201000000"},
      {"TTOC(DT,1)", 'A', "20240131000000"},
      {"DTOS(HORA+86400)", 'A', "20240201"},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.expr);
    auto e = Compile(c.expr);
    // An ASSERT ends the whole test at the first case whose type is wrong, because later checks
    // would read a wrong-sized buffer.
    ASSERT_EQ(e->type(), ExprType::kCharacter);
    ASSERT_EQ(e->width(), static_cast<int>(c.expected.size()));
    // One guard byte of '#' past the width catches writes beyond width().
    std::string out(c.expected.size() + 1, '#');
    e->EvaluateCharacter(Record(c.record).data(), out.data());
    EXPECT_EQ(out.back(), '#') << "wrote past the width";
    out.pop_back();
    EXPECT_EQ(out, c.expected);
    // Evaluate must return the same bytes as EvaluateCharacter, so both paths are held to one
    // result.
    EXPECT_EQ(e->Evaluate(Record(c.record).data()).str, c.expected);
  }
}

// DTOS of a date field hands on the stored digits of a valid date, and blanks for anything
// else held in the field, as for the empty date; DTOC and YEAR read the same dates.
TEST_F(ExprTest, DtosOfStoredDatesValidOrNot) {
  // DT is always added by the fixture, so the search finds it.
  const FieldDef& dt = *std::find_if(fields_.begin(), fields_.end(),
                                     [](const FieldDef& f) { return f.name == "DT"; });
  // 2023-02-29, month 13, a blank among the digits, and all zeros are invalid and read as empty.
  // 1900-01-01 is valid and is kept.
  struct Case {
    const char* stored;
    const char* dtos;
    const char* dtoc;
  } cases[] = {
      {"20240229", "20240229", "29/02/2024"}, {"20230229", "        ", "  /  /    "},
      {"20241301", "        ", "  /  /    "}, {"2024013 ", "        ", "  /  /    "},
      {"00000000", "        ", "  /  /    "}, {"19000101", "19000101", "01/01/1900"},
  };
  auto dtos = Compile("DTOS(DT)");
  auto dtoc = Compile("DTOC(DT)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // A fresh copy of A for each case leaves the fixture's record unchanged.
    std::string record = Record('A');
    record.replace(dt.offset, 8, c.stored);
    // Ten bytes hold DTOC's width; DTOS writes 8, and only those 8 are compared.
    char out[10];
    dtos->EvaluateCharacter(record.data(), out);
    EXPECT_EQ(std::string(out, 8), c.dtos);
    dtoc->EvaluateCharacter(record.data(), out);
    EXPECT_EQ(std::string(out, 10), c.dtoc);
  }
}

struct NumCase {
  const char* expr;
  char record;
  ExprType type;
  double expected;
};

// DT reads as the Julian day number, 2460341 for 2024-01-31. HORA adds the fraction of the day:
// 13:45:30.250 is 49530250 ms out of 86400000. A number added to a datetime counts as seconds, and
// datetime minus datetime gives seconds. Division by zero yields 0. AT gives a 1-based position,
// and its third argument picks the occurrence.
TEST_F(ExprTest, NumericAndDateResults) {
  constexpr ExprType kN = ExprType::kNumeric, kD = ExprType::kDate;
  const NumCase cases[] = {
      {"SAL", 'A', kN, 1234.5},
      {"SAL", 'B', kN, 0},
      {"QTD", 'A', kN, -7},
      {"VALOR", 'A', kN, 12.3456},
      {"PESO", 'A', kN, 2.5},
      {"-QTD", 'A', kN, 7},
      {"1+2*3", 'A', kN, 7},
      {"(1+2)*3", 'A', kN, 9},
      {"10-4-3", 'A', kN, 3},
      {"7/2", 'A', kN, 3.5},
      {"SAL/0", 'A', kN, 0},
      {"SAL*2-1", 'A', kN, 2468},
      {"VAL('  12.5abc')", 'A', kN, 12.5},
      {"VAL('-3')", 'A', kN, -3},
      {"VAL('x')", 'A', kN, 0},
      {"LEN(NOME)", 'A', kN, 10},
      {"LEN(TRIM(NOME))", 'A', kN, 6},
      {"YEAR(DT)", 'A', kN, 2024},
      {"MONTH(DT)", 'A', kN, 1},
      {"DAY(DT)", 'A', kN, 31},
      {"YEAR(DT)", 'B', kN, 0},
      {"INT(-2.7)", 'A', kN, -2},
      {"ABS(QTD)", 'A', kN, 7},
      {"IIF(ATIVO,SAL,-1)", 'B', kN, -1},
      {"DT-{^2024-01-01}", 'A', kN, 30},
      {"DT", 'A', kD, 2460341},
      {"DT", 'B', kD, 0},
      {"{^2000-01-01}", 'A', kD, 2451545},
      {"CTOD('1/1/2000')", 'A', kD, 2451545},
      {"CTOD('  /  /    ')", 'A', kD, 0},
      {"1+DT", 'A', kD, 2460342},
      {"HORA", 'A', ExprType::kDateTime, 2460341 + 49530250 / 86400000.0},
      {"HORA", 'B', ExprType::kDateTime, 0},
      {"HORA+60", 'B', ExprType::kDateTime, 0},  // the empty datetime stays empty
      {"HORA+60-HORA", 'A', kN, 60},
      {"HORA-(HORA-0.25)", 'A', kN, 0.25},
      {"DT-1", 'A', kD, 2460340},
      {"ASC(NOME)", 'A', kN, 0xE1},
      {"ASC('')", 'A', kN, 0},
      {"ASC(TRIM(SETOR))", 'B', kN, 0},
      {"AT('a',NOME)", 'A', kN, 4},
      {"AT('x',NOME)", 'A', kN, 0},
      {"AT('',NOME)", 'A', kN, 0},
      {"AT('ab','xabab',2)", 'A', kN, 4},
      {"AT('ab','xabab',3)", 'A', kN, 0},
      {"AT('ab','xabab',0)", 'A', kN, 0},
      {"AT('A','xabab')", 'A', kN, 0},  // case counts
      {"RECNO()", 'A', kN, 0},          // outside any record number scope
  };
  for (const NumCase& c : cases) {
    SCOPED_TRACE(c.expr);
    auto e = Compile(c.expr);
    ASSERT_EQ(e->type(), c.type);
    // Only character results have a static width; numeric, date and datetime results report 0.
    EXPECT_EQ(e->width(), 0);
    ExprValue v = e->Evaluate(Record(c.record).data());
    EXPECT_EQ(v.type, c.type);
    // EXPECT_DOUBLE_EQ allows a few ulps, because values such as 12.3456 and the datetime fraction
    // are not exact in binary.
    EXPECT_DOUBLE_EQ(v.num, c.expected);
  }
}

// RECNO() is the number its evaluator names, in the key and the condition alike, and never
// folded into a constant.
TEST_F(ExprTest, RecnoIsTheNumberOfTheRecordBeingEvaluated) {
  // The three expressions are compiled once and evaluated under different scopes, so RECNO() must
  // be read at evaluation time.
  auto key = Compile("STR(RECNO(),5)+SETOR");
  auto num = Compile("RECNO()*2");
  auto cond = Compile("RECNO() > 2");
  struct {
    uint32_t recno;
    const char* key;
    double twice;
    bool above_two;
  } cases[] = {
      {1, "    1ab ", 2, false}, {3, "    3ab ", 6, true}, {70000, "70000ab ", 140000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recno);
    // The scope sets RECNO() for as long as it lives.
    RecordNumberScope numbered(c.recno);
    EXPECT_EQ(key->Evaluate(Record('A').data()).str, c.key);
    EXPECT_EQ(num->EvaluateNumber(Record('A').data()), c.twice);
    EXPECT_EQ(cond->EvaluateLogical(Record('A').data()), c.above_two);
    {
      // A nested scope overrides the outer number until it ends.
      RecordNumberScope inner(9);
      EXPECT_EQ(num->EvaluateNumber(Record('A').data()), 18);
    }
    EXPECT_EQ(num->EvaluateNumber(Record('A').data()), c.twice);  // the outer number is back
  }
  // Outside every scope, RECNO() reads 0.
  EXPECT_EQ(num->EvaluateNumber(Record('A').data()), 0);
}

// EXPECT_EQ on doubles demands the nearest double to the stored decimal text, e.g. 0.1. A comma is
// read as the decimal point, and "1.2e5" reads as 1.2: the exponent is not taken.
TEST_F(ExprTest, StoredNumbersConvertCorrectlyRounded) {
  struct {
    const char* stored;
    double expected;
  } cases[] = {
      {"   123.45", 123.45}, {"    -1.50", -1.5}, {"   12,25 ", 12.25},    {"        0", 0},
      {"    -0.01", -0.01},  {"0.1000000", 0.1},  {"99999999.", 99999999}, {"  1.2e5  ", 1.2},
  };
  auto e = Compile("SAL");
  // Record B supplies blanks in the other fields, and each case overwrites only SAL.
  std::string rec = Record('B');
  // Index 1 is SAL because of the order of the Add calls in the constructor.
  const FieldDef& sal = fields_[1];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    rec.replace(sal.offset, sal.length, c.stored);
    EXPECT_EQ(e->Evaluate(rec.data()).num, c.expected);  // bit-exact
  }
}

struct LogicalCase {
  const char* expr;
  char record;
  bool expected;
};

// .y. and .N. are logical literals like .T. and .F. .AND. binds tighter than .OR., and .NOT.
// applies after a comparison. String < and > compare bytes as unsigned values, so 0xE9 sorts above
// 'z'. The empty date of record B sorts below any real date.
TEST_F(ExprTest, Conditions) {
  const LogicalCase cases[] = {
      {"ATIVO", 'A', true},
      {"ATIVO", 'B', false},
      {".NOT. DELETED()", 'A', true},
      {".NOT. DELETED()", 'B', false},
      {"!DELE()", 'B', false},
      {"EMPTY(DT)", 'A', false},
      {"EMPTY(DT)", 'B', true},
      {"EMPTY(NOME)", 'B', true},
      {"EMPTY(SAL)", 'B', true},
      {"EMPTY(ATIVO)", 'B', true},
      {"EMPTY(HORA)", 'A', false},
      {"EMPTY(HORA)", 'B', true},
      {"EMPTY(QTD)", 'A', false},
      {"empty(dt) .and. deleted()", 'B', true},
      {".y.", 'A', true},
      {".N. .OR. .F.", 'A', false},
      {".T. .OR. .F. .AND. .F.", 'A', true},
      {".NOT. SAL > 5000", 'A', true},
      {"SAL > 1000 .AND. ATIVO", 'A', true},
      {"SAL < 0 .OR. QTD < 0", 'A', true},
      // Strings: '=' only asks that the left operand start with the right one.
      {"NOME = '\xE1lv'", 'A', true},
      {"'\xE1lv' = NOME", 'A', false},
      {"NOME = ''", 'A', true},
      {"NOME == '\xE1lvaro'", 'A', false},
      {"TRIM(NOME) == '\xE1lvaro'", 'A', true},
      {"NOME <> 'x'", 'A', true},
      {"NOME # '\xE1lv'", 'A', false},
      {"NOME != '\xE1lv'", 'A', false},
      {"'ab' < 'abc'", 'A', true},
      {"'abc' >= 'ab'", 'A', true},
      {"'abc' > 'ab'", 'A', false},
      {"'\xE9' > 'z'", 'A', true},
      {"'lva' $ NOME", 'A', true},
      {"'xyz' $ NOME", 'A', false},
      {"'' $ NOME", 'A', false},
      {"DT >= {^2024-01-01}", 'A', true},
      {"DT = CTOD('31/01/2024')", 'A', true},
      {"DT < {^2024-01-01}", 'B', true},
      {".F. < .T.", 'A', true},
      {"QTD = -7", 'A', true},
      {"IIF(ATIVO, SAL > 0, .F.)", 'A', true},
  };
  for (const LogicalCase& c : cases) {
    SCOPED_TRACE(c.expr);
    auto e = Compile(c.expr);
    ASSERT_EQ(e->type(), ExprType::kLogical);
    EXPECT_EQ(e->Evaluate(Record(c.record).data()).logical, c.expected);
  }
}

TEST_F(ExprTest, Windows1252Case) {
  struct {
    const char* expr;
    std::string expected;
  } cases[] = {
      {"UPPER('\xE1lvaro')", "\xC1LVARO"},
      {"UPPER('\xFF')", "\x9F"},
      {"UPPER('\x9A\x9C\x9E')", "\x8A\x8C\x8E"},
      {"UPPER('\xF7\xDF\xB5')", "\xF7\xDF\xB5"},  // division sign, sharp s, micro: no capital
      {"LOWER('\x9F\xC0\xDE\x8A')", "\xFF\xE0\xFE\x9A"},
      {"LOWER('\xD7')", "\xD7"},
      {"UPPER('az09[{')", "AZ09[{"},
      // Longer texts: the bytes around the letters' edges, then letters of the code page
      // among ASCII ones.
      {"UPPER('`abcxyz{@ABCXYZ[ nome da m\xE3"
       "e Jos\xE9 Silva')",
       "`ABCXYZ{@ABCXYZ[ NOME DA M\xC3"
       "E JOS\xC9 SILVA"},
      {"LOWER('@AZ[`az{ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC1')", "@az[`az{abcdefghijklmnopqrstuvwxyz\xE1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // The texts are all literals, so no record is read and nullptr stands in for one.
    EXPECT_EQ(Compile(c.expr)->Evaluate(nullptr).str, c.expected);
  }

  // Every byte in one string: exactly the 60 letters with a capital change, and LOWER
  // brings each one back.
  std::vector<FieldDef> one = {FieldDef{"ALL", 'C', 256, 0, 0, 1}};
  // Byte 0 is the deletion mark and bytes 1–256 hold every byte value once, so each byte is mapped
  // by UPPER in one call.
  std::string rec(257, ' ');
  for (int i = 0; i < 256; ++i) rec[1 + i] = static_cast<char>(i);
  std::string upper = Expression::Compile("UPPER(ALL)", one)->Evaluate(rec.data()).str;
  std::string round = Expression::Compile("LOWER(UPPER(ALL))", one)->Evaluate(rec.data()).str;
  int changed = 0;
  // Only bytes that UPPER changed are counted, and each of those must come back unchanged through
  // LOWER.
  for (int i = 0; i < 256; ++i) {
    if (upper[i] != rec[1 + i]) {
      ++changed;
      EXPECT_EQ(round[i], rec[1 + i]) << "byte " << i;
    }
  }
  EXPECT_EQ(changed, 60);
}

// Messages are compared exactly, so changing any wording breaks these cases. "upp" is refused
// where "uppe" compiles, so an abbreviation needs at least four letters. A depth limit refuses
// both 5000 nested parentheses and 5000 unary minuses.
TEST_F(ExprTest, Refusals) {
  struct {
    std::string expr;
    const char* message;
  } cases[] = {
      {"SOUNDEX(NOME)", "function SOUNDEX"},
      {"upp(NOME)", "function UPP"},
      {"UPPERX(NOME)", "function UPPERX"},
      {"NOPE", "field NOPE"},
      {"X->NOPE", "field NOPE"},
      {"M->NOME", "memory variable M->NOME"},
      {"NOTAS", "field NOTAS of type M (length 10)"},
      {"SAL ^ 2", "operator ^"},
      {"SAL % 2", "operator %"},
      {"SAL ** 2", "operator **"},
      {"ATIVO .XOR. ATIVO", "operator .XOR."},
      {"UPPER(SAL)", "type mismatch: UPPER of numeric"},
      {"DTOS(NOME)", "type mismatch: DTOS of character"},
      {"NOME + SAL", "type mismatch: character + numeric"},
      {"DT + DT", "type mismatch: date + date"},
      {"NOME * 2", "type mismatch: character * numeric"},
      {"NOME = 1", "type mismatch: character = numeric"},
      {"ATIVO .AND. NOME", "type mismatch: logical .AND. character"},
      {".NOT. NOME", "type mismatch: .NOT. character"},
      {"-NOME", "type mismatch: -character"},
      {"IIF(ATIVO, NOME, SAL)", "type mismatch: IIF of character and numeric"},
      {"IIF(SAL, 1, 2)", "type mismatch: IIF of numeric"},
      {"STR(SAL,1,2,3)", "function STR: 4 arguments"},
      {"DELETED(1)", "function DELETED: 1 argument"},
      {"RECNO(1)", "function RECNO: 1 argument"},
      {"BINTOC(QTD,3)", "function BINTOC: size 3 (only 1, 2, 4 or 8)"},
      {"BINTOC(QTD,'R')", "function BINTOC: size R (only 1, 2, 4 or 8)"},
      {"BINTOC(QTD,'4RS')", "function BINTOC: size 4RS (only 1, 2, 4 or 8)"},
      {"BINTOC(QTD,SAL)", "function BINTOC: size must be a constant"},
      {"BINTOC(NOME)", "type mismatch: BINTOC of character"},
      {"CHR(NOME)", "type mismatch: CHR of character"},
      {"ASC(SAL)", "type mismatch: ASC of numeric"},
      {"AT(NOME,SAL)", "type mismatch: AT of numeric"},
      {"STRTRAN(NOME,'a','bb')",
       "function STRTRAN: a replacement longer than the text it replaces"},
      {"STRTRAN(NOME,SETOR,'bb')",
       "function STRTRAN: a replacement longer than the text it replaces"},
      {"STRTRAN(NOME,'a','b',1,1,0)", "function STRTRAN: 6 arguments"},
      {"TTOC(HORA,4)", "function TTOC: form 4 (only 1, 2 or 3)"},
      {"TTOC(NOME)", "type mismatch: TTOC of character"},
      {"HORA - DT", "type mismatch: datetime - date"},
      {"HORA + HORA", "type mismatch: datetime + datetime"},
      {"LEFT(NOME, QTD)", "function LEFT: length must be a constant"},
      {"STR(SAL, 0)", "function STR: length 0"},
      {"SUBSTR(NOME, 0)", "function SUBSTR: start 0"},
      {"SPACE(100000)", "function SPACE: length 100000 too large"},
      {"", "syntax: empty expression"},
      {"(NOME", "syntax: unexpected end of expression"},
      {"NOME SETOR", "syntax: unexpected SETOR"},
      {"UPPER(NOME,)", "syntax: unexpected )"},
      {"'abc", "syntax: unterminated string 'abc"},
      {"12AB", "syntax: bad number 12AB"},
      {"{^2024-13-01}", "syntax: bad date {^2024-13-01}"},
      {"{31/01/2024}", "syntax: bad date {31/01/2024}"},
      {"{^2024-01-31 10:00}", "datetime literal {^2024-01-31 10:00}"},
      {std::string(5000, '(') + "1" + std::string(5000, ')'), "syntax: nested too deeply"},
      {std::string(5000, '-') + "1", "syntax: nested too deeply"},
  };
  // Only ExprError is caught: any other exception escapes and fails the test, and a compile that
  // succeeds is reported by ADD_FAILURE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      Compile(c.expr);
      ADD_FAILURE() << "compiled";
    } catch (const ExprError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The loop converts each day from 1600 to 2400 back and forth; after the loop, year, month and day
// hold the last day converted, so the final check reads 24001231.
TEST(JulianDayTest, KnownDaysAndRoundTrip) {
  EXPECT_EQ(JulianDay(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianDay(2024, 1, 31), 2460341);
  EXPECT_EQ(JulianDay(1900, 3, 1) - JulianDay(1900, 2, 28), 1);  // 1900 is not a leap year
  EXPECT_EQ(JulianDay(2000, 3, 1) - JulianDay(2000, 2, 28), 2);
  int year = 0, month = 0, day = 0;
  for (long jdn = JulianDay(1600, 1, 1); jdn <= JulianDay(2400, 12, 31); ++jdn) {
    FromJulianDay(jdn, &year, &month, &day);
    ASSERT_EQ(JulianDay(year, month, day), jdn);
  }
  EXPECT_EQ(year * 10000 + month * 100 + day, 24001231);
}

// Varchar fields read as Visual FoxPro reads them: the bytes up to the count in the last
// byte when the field's length bit is set, the whole width otherwise; what lies past the count
// is not part of the text. Varbinary, and a varchar whose length bits cannot be found, stay
// refused.
TEST(VarcharExprTest, TextEndsWhereTheLengthBitSays) {
  // varlength_bit is the bit number in _NullFlags that says whether the field holds a count in its
  // last byte.
  auto field = [](const char* name, char type, uint32_t length, uint32_t offset, int bit) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.length = length;
    f.offset = offset;
    f.varlength_bit = bit;
    return f;
  };
  // VC: length bit 0x01, NVC: 0x04 (0x02 would be a null bit).
  const std::vector<FieldDef> fields = {field("VC", 'V', 6, 1, 0), field("NVC", 'V', 3, 7, 2),
                                        field("VB", 'Q', 4, 10, 3),
                                        field("_NullFlags", '0', 1, 14, -1)};
  struct Case {
    std::string vc, nvc;
    uint8_t flags;
    std::string want;  // VC+'|'+NVC+'|', LEN(VC)
    double len;
  } cases[] = {
      {"ab\0\0\0\x02"s, "xyz", 0x01, "ab|xyz|", 2},
      {"ab\0x\0\x02"s, "x\0\x01"s, 0x05, "ab|x|", 2},  // bytes past the count ignored
      {"abcdef", "a  ", 0x00, "abcdef|a  |", 6},       // full: blanks stored are kept
      {"\0\0\0\0\0\0"s, "\0\0\0"s, 0x05, "||", 0},
      {"ab\0\0\0\x09"s, "xyz", 0x01, "ab\0\0\0|xyz|"s, 5},  // a count past the room: cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // The record is laid out as byte 0, VC at 1–6, NVC at 7–9, VB at 10–13 and _NullFlags at 14.
    // With flags 0x05, VC's bit 0 and NVC's bit 2 are both set.
    std::string rec = " " + c.vc + c.nvc + "    " + std::string(1, static_cast<char>(c.flags));
    ASSERT_EQ(rec.size(), 15u);
    // (The value comes padded to the width of the whole, 11.)
    EXPECT_EQ(Expression::Compile("VC+'|'+NVC+'|'", fields)->Evaluate(rec.data()).str,
              c.want + std::string(11 - c.want.size(), ' '));
    EXPECT_EQ(Expression::Compile("LEN(VC)", fields)->EvaluateNumber(rec.data()), c.len);
    // The key: the text padded with blanks to the width.
    std::unique_ptr<Expression> key = Expression::Compile("UPPER(VC)", fields);
    // The key's width is VC's whole length, 6, whatever count the record holds.
    ASSERT_EQ(key->width(), 6);
    std::string out(6, '?');
    key->EvaluateCharacter(rec.data(), out.data());
    std::string text = c.want.substr(0, c.want.find('|'));
    // The texts here use only ASCII letters, so std::toupper in the default locale gives what
    // UPPER gives.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(out, text + std::string(6 - text.size(), ' '));
  }
  for (const auto& [expr, why] :
       std::vector<std::pair<std::string, std::string>>{{"VB", "field VB of type Q (length 4)"}}) {
    try {
      Expression::Compile(expr, fields);
      ADD_FAILURE() << expr << " compiled";
    } catch (const ExprError& e) {
      EXPECT_EQ(e.what(), why);
    }
  }
  // Without a _NullFlags field the length cannot be told.
  const std::vector<FieldDef> alone = {field("VC", 'V', 6, 1, 0)};
  // VC's length bit lives in _NullFlags, which this list lacks, so compiling is refused.
  EXPECT_THROW(Expression::Compile("VC", alone), ExprError);
}

// ISNULL and NVL of a field read its NULL bit in _NullFlags; a field that accepts no NULL is
// never NULL; of anything but a field they are refused, the NULL not being carried through
// other expressions.
TEST(NullExprTest, IsNullAndNvlReadTheFieldsNullBit) {
  // null_bit is the field's bit number in _NullFlags; -1 means the field accepts no NULL.
  auto field = [](const char* name, char type, uint32_t length, uint32_t offset, int null_bit) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.length = length;
    f.offset = offset;
    f.null_bit = null_bit;
    return f;
  };
  // NOME: null bit 0x02 (0x01 would be another field's); QTD accepts no NULL.
  const std::vector<FieldDef> fields = {field("NOME", 'C', 4, 1, 1), field("QTD", 'N', 3, 5, -1),
                                        field("_NullFlags", '0', 1, 8, -1)};
  struct Case {
    std::string expr;
    std::string null_rec, value_rec;  // results with NOME NULL, and with a value
  } cases[] = {
      {"IIF(ISNULL(NOME),'S','N')", "S   ", "N   "},
      {"IIF(ISNULL(QTD),'S','N')", "N   ", "N   "},
      {"NVL(NOME,'--')+'|'", "--|  ", "ana |"},
      {"STR(NVL(QTD,0),3)", " 12 ", " 12 "},
  };
  // Fields lie at NOME 1–4, QTD 5–7 and _NullFlags 8. Flags 0x01 set only another field's bit,
  // while 0x03 also sets bit 1, NOME's, so the second record has NOME NULL.
  const std::string value = " ana  12\x01"s, null = " ana  12\x03"s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    std::unique_ptr<Expression> e = Expression::Compile(c.expr, fields);
    // Each result is checked at the expression's own width: 1 for the IIF cases, 5 for the NVL
    // join and 3 for STR.
    std::string out(static_cast<size_t>(e->width()), '?');
    e->EvaluateCharacter(null.data(), out.data());
    EXPECT_EQ(out, c.null_rec.substr(0, out.size()));
    e->EvaluateCharacter(value.data(), out.data());
    EXPECT_EQ(out, c.value_rec.substr(0, out.size()));
  }
  for (const auto& [expr, why] : std::vector<std::pair<std::string, std::string>>{
           {"ISNULL(UPPER(NOME))", "function ISNULL: only of a field"},
           {"NVL('a','b')", "function NVL: only of a field"},
           {"NVL(NOME,1)", "type mismatch: NVL of character and numeric"}}) {
    try {
      Expression::Compile(expr, fields);
      ADD_FAILURE() << expr << " compiled";
    } catch (const ExprError& e) {
      EXPECT_EQ(e.what(), why);
    }
  }
}

}  // namespace
}  // namespace importador
