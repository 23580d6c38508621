// Nodes that read the record: the value of a field, and the deletion flag.
#ifndef IMPORTADOR_TABLES_EXPR_FIELDS_H_
#define IMPORTADOR_TABLES_EXPR_FIELDS_H_

#include "tables/dbf/field_def.h"
#include "tables/expr/node.h"

namespace importador {

// Throws ExprError for the types an expression cannot read (memo, general, varbinary...).
// `null_flags`: the table's _NullFlags field, which tells the length of a varchar; without it
// a varchar cannot be read either.
NodePtr MakeFieldNode(const FieldDef& field, const FieldDef* null_flags);

// DELETED(): byte 0 of the record is '*'.
NodePtr MakeDeletedNode();

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_FIELDS_H_
