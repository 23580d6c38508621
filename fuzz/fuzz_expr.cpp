// Compiles arbitrary expression text against a fixed table layout and evaluates it on a record
// made of the rest of the input. The text ends at the first zero byte. Compile may refuse with
// ExprError; evaluation must not throw at all (index builds rely on it), must stay inside the
// record and must produce exactly width() bytes for a character result.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "tables/dbf/field_def.h"
#include "tables/expr/expr.h"

namespace {

using importador::FieldDef;

std::vector<FieldDef> Layout() {
  struct Column {
    const char* name;
    char type;
    uint32_t length;
    uint8_t decimals;
    uint8_t flags;
  };
  // Every kind a tag can read, a field wider than 255, a memo (refused) and _NullFlags.
  const Column columns[] = {
      {"NOME", 'C', 10, 0, 0},
      {"LONGO", 'C', 300, 0, 0},
      {"VALOR", 'N', 10, 2, 0},
      {"COD", 'N', 4, 0, 0},
      {"TAXA", 'F', 8, 3, 0},
      {"DATA", 'D', 8, 0, 0},
      {"ATIVO", 'L', 1, 0, 0},
      {"ID", 'I', 4, 0, 0},
      {"PRECO", 'Y', 8, 0, 0},
      {"PESO", 'B', 8, 2, 0},
      {"HORA", 'T', 8, 0, 0},
      {"OBS", 'M', 4, 0, 0},
      {"NULO", 'C', 3, 0, importador::kFieldNullable},
      {"_NullFlags", '0', 1, 0, 1},
  };
  std::vector<FieldDef> fields;
  uint32_t offset = 1;
  for (const Column& c : columns) {
    FieldDef f;
    f.name = c.name;
    f.type = c.type;
    f.length = c.length;
    f.decimals = c.decimals;
    f.flags = c.flags;
    f.offset = offset;
    offset += c.length;
    fields.push_back(f);
  }
  fields[12].null_bit = 0;
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<FieldDef> fields = Layout();
  static const size_t record_length = fields.back().offset + fields.back().length;

  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\0');
  std::string_view text = input.substr(0, cut);
  std::string_view rest =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  std::unique_ptr<importador::Expression> expr;
  try {
    expr = importador::Expression::Compile(text, fields);
  } catch (const importador::ExprError&) {
    return 0;
  }

  // Exactly the record's size on the heap, so that a read past it is caught.
  std::unique_ptr<char[]> record(new char[record_length]);
  std::memset(record.get(), ' ', record_length);
  if (!rest.empty()) std::memcpy(record.get(), rest.data(), std::min(rest.size(), record_length));

  importador::ExprValue v = expr->Evaluate(record.get());
  if (v.type != expr->type()) std::abort();
  if (expr->type() == importador::ExprType::kCharacter) {
    const int width = expr->width();
    if (width < 0 || v.str.size() != static_cast<size_t>(width)) std::abort();
    std::unique_ptr<char[]> out(new char[width > 0 ? width : 1]);
    expr->EvaluateCharacter(record.get(), out.get());
    if (std::memcmp(out.get(), v.str.data(), width) != 0) std::abort();
  }
  return 0;
}
