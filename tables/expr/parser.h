// Turns expression text into a tree of nodes bound to a table's fields.
#ifndef IMPORTADOR_TABLES_EXPR_PARSER_H_
#define IMPORTADOR_TABLES_EXPR_PARSER_H_

#include <string_view>
#include <vector>

#include "tables/dbf/field_def.h"
#include "tables/expr/node.h"

namespace importador {

// Throws ExprError naming what it cannot take.
NodePtr ParseExpression(std::string_view text, const std::vector<FieldDef>& fields);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_PARSER_H_
