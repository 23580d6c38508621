// The record layouts of the four export files: for each target field, where its text lies
// in the line and how that text is converted before the table takes it. Kept as data so
// that the import and the check of a file (--verificar) read lines the same way.
#ifndef IMPORTADOR_IMPORT_LAYOUTS_H_
#define IMPORTADOR_IMPORT_LAYOUTS_H_

#include <span>
#include <string>
#include <string_view>

#include "import/export_line.h"

namespace importador {

enum class Conversion {
  kUnchanged,        // Field(p, n) as it stands, blanks included
  kTrimmed,          // TiraEspacos(Field(p, n))
  kDate,             // Date(p)
  kDateUnlessBlank,  // Date(p), but the field is left alone when Field(p, n) is all blanks
  kRightAligned,     // AlinhaDireita(Field(p, n), width)
  kSalary,           // TrocaVirgPPto(Field(p, n))
};

struct LayoutField {
  const char* field;  // target field name, as the layout names it
  int position;       // first character, from 1
  int length;
  Conversion conversion;
  int width = 0;  // kRightAligned only
};

struct Layout {
  std::span<const LayoutField> fields;  // in the order the fields are set
};

// The last character position any field of `layout` reads: the length of a full line.
size_t LineLength(const Layout& layout);

const Layout& EmployeeLayout();
const Layout& SectionLayout();
const Layout& JobFunctionLayout();
const Layout& UnionLayout();

// The salary conversion: every "." becomes ",", then every "0" from the start up to the
// first other character becomes a blank. It never turns "," into "." whatever its name says:
// the texts it makes suit only a decimal field where the separator is ",".
std::string TrocaVirgPPto(std::string_view valor);
// The same, written into *out (its buffer reused line after line).
void TrocaVirgPPto(std::string_view valor, std::string* out);

// The text that field `f` takes from `line`, written into *scratch when it has to be built.
// Returns false when the field is to be left untouched (a blank dismissal date).
bool TakeFieldText(const ExportLine& line, const LayoutField& f, std::string* scratch,
                   std::string_view* text);

}  // namespace importador

#endif  // IMPORTADOR_IMPORT_LAYOUTS_H_
