#include "import/export_line.h"

namespace importador {

std::string_view ExportLine::Date(int p, std::string* out) const {
  out->assign(Field(p, 2));
  out->push_back('/');
  out->append(Field(p + 2, 2));
  out->push_back('/');
  out->append(Field(p + 4, 4));
  return *out;
}

std::string ExportLine::Date(int p) const {
  std::string out;
  Date(p, &out);
  return out;
}

}  // namespace importador
