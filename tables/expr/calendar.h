// Calendar dates as the expressions read and write them. Dates travel as Julian day numbers
// (JulianDay in kit/calendar.h), 0 standing for the empty date.
#ifndef IMPORTADOR_TABLES_EXPR_CALENDAR_H_
#define IMPORTADOR_TABLES_EXPR_CALENDAR_H_

#include <string_view>

#include "kit/calendar.h"
#include "tables/expr/expr.h"

namespace importador {

// The stored form of a D field, YYYYMMDD. Blanks, zeros, NULs and anything that is not a
// real date read as the empty date.
long ParseStoredDate(const char* yyyymmdd);

// CTOD under the British format the engine runs with: day, month, year (as written, century
// included), any non-digit separating them. Blank or invalid text is the empty date.
long ParseBritishDate(std::string_view text);

// DTOS and DTOC write through kit/calendar.h (WriteYyyymmdd, WriteDdMmYyyy).

}  // namespace importador

#endif  // IMPORTADOR_TABLES_EXPR_CALENDAR_H_
