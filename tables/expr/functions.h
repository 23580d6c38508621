// The functions an expression may call.
#ifndef IMPORTADOR_TABLES_EXPR_FUNCTIONS_H_
#define IMPORTADOR_TABLES_EXPR_FUNCTIONS_H_

#include <string_view>
#include <vector>

#include "tables/expr/node.h"

namespace importador {

// `name` as written: case is ignored and, as xBase allows, any abbreviation of four letters
// or more names the function it starts ("SUBS" is SUBSTR). Throws ExprError for unknown
// functions, wrong argument counts or types, and widths that are not constant.
NodePtr MakeCall(std::string_view name, std::vector<NodePtr> args);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_FUNCTIONS_H_
