/*
 * Keeps the four export-file layouts as constant rows, each served through an accessor that
 * returns a Layout viewing its array. LineLength gives the span a full line needs. TakeFieldText
 * cuts one field's text from a line and applies its conversion, building converted text in the
 * caller's scratch buffer.
 */
#include "import/layouts.h"

#include <algorithm>

#include "kit/eFuncoes.h"

namespace importador {

namespace {

using C = Conversion;

// One row a field, in the order the fields are set.
// clang-format off
constexpr LayoutField kEmployee[] = {
    {"codigo_fun",   1,  5, C::kUnchanged},
    {"nome_fun",     6, 50, C::kTrimmed},
    {"situac_fun",  56,  1, C::kUnchanged},
    {"dt_adm_fun",  57,  8, C::kDate},
    {"dt_dem_fun",  65,  8, C::kDateUnlessBlank},
    {"horario",     73,  1, C::kRightAligned, 3},
    {"funcao_fun",  74,  3, C::kUnchanged},
    {"secao_fun",   77,  3, C::kUnchanged},
    {"no_hor_fun",  80,  3, C::kUnchanged},
    {"cartao_fun",  83, 15, C::kUnchanged},
    {"sal_cont",    98, 10, C::kSalary},
    {"mae_fun",    108, 50, C::kTrimmed},
    {"cpf_fun",    158, 11, C::kUnchanged},
    {"no_pis_fun", 169, 11, C::kUnchanged},
    {"sindic_fun", 180,  5, C::kUnchanged},
};
// clang-format on

constexpr LayoutField kSection[] = {
    {"codigo_sec", 1, 3, C::kUnchanged},
    {"desc_sec", 4, 53, C::kTrimmed},
};

// The description runs to position 46 and so takes in the first three characters of the
// occupation code; the 40-character field cuts them off again when the text is long enough.
constexpr LayoutField kJobFunction[] = {
    {"cod_func", 1, 3, C::kUnchanged},
    {"desc_func", 4, 43, C::kTrimmed},
    {"cbo_func", 44, 7, C::kUnchanged},
};

constexpr LayoutField kUnion[] = {
    {"codigo_sid", 1, 3, C::kUnchanged},
    {"desc_sid", 4, 50, C::kTrimmed},
};

}  // namespace

size_t LineLength(const Layout& layout) {
  size_t end = 0;
  for (const LayoutField& f : layout.fields)
    end = std::max(end, static_cast<size_t>(f.position + f.length - 1));
  return end;
}

const Layout& EmployeeLayout() {
  // Built once, on the first call; the span views a constant array, so the returned reference
  // stays valid for the rest of the program.
  static const Layout layout{kEmployee};
  return layout;
}

const Layout& SectionLayout() {
  static const Layout layout{kSection};
  return layout;
}

const Layout& JobFunctionLayout() {
  static const Layout layout{kJobFunction};
  return layout;
}

const Layout& UnionLayout() {
  static const Layout layout{kUnion};
  return layout;
}

void TrocaVirgPPto(std::string_view valor, std::string* out) {
  out->assign(valor);
  for (char& c : *out) {
    if (c == '.') c = ',';
  }
  // Only leading zeros are blanked: "00012.50" becomes "00012,50", then "   12,50"; a text of
  // zeros only becomes all blanks.
  for (char& c : *out) {
    if (c != '0') break;
    c = ' ';
  }
}

std::string TrocaVirgPPto(std::string_view valor) {
  std::string result;
  TrocaVirgPPto(valor, &result);
  return result;
}

bool TakeFieldText(const ExportLine& line, const LayoutField& f, std::string* scratch,
                   std::string_view* text) {
  std::string_view raw = line.Field(f.position, f.length);
  switch (f.conversion) {
    case Conversion::kUnchanged:
      *text = raw;
      return true;
    case Conversion::kTrimmed:
      *text = TiraEspacos(raw);
      return true;
    // A blank date returns false before any conversion, so the record keeps its empty value; any
    // other text falls through to the plain date case.
    case Conversion::kDateUnlessBlank:
      if (TiraEspacos(raw).empty()) return false;
      [[fallthrough]];
    case Conversion::kDate:
      *text = line.Date(f.position, scratch);
      return true;
    case Conversion::kRightAligned:
      // Aligned to the row's width, not its length: horario's one character comes out
      // right-aligned in 3.
      AlinhaDireita(raw, f.width, scratch);
      *text = *scratch;
      return true;
    case Conversion::kSalary:
      TrocaVirgPPto(raw, scratch);
      *text = *scratch;
      return true;
  }
  return false;
}

}  // namespace importador
