// UPPER and LOWER over Windows-1252 text: the ASCII letters, the accented letters of the
// Latin-1 range and the four letters of the 0x80-0x9F block that have a case pair.
#ifndef IMPORTADOR_TABLES_EXPR_CASE_H_
#define IMPORTADOR_TABLES_EXPR_CASE_H_

namespace importador {

// Tables of 256 bytes: table[byte] is the byte in the other case, or the byte itself.
const unsigned char* UpperTable();
const unsigned char* LowerTable();

// Maps `text` in place through one of the tables.
void MapBytes(const unsigned char* table, char* text, int length);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_CASE_H_
