// Reading a date the way date fields accept it: day/month/year with "/" between, as the
// process-wide date settings ("dd/mm/yyyy") have it.
#ifndef IMPORTADOR_TABLES_DBF_FIELD_TEXT_DATE_H_
#define IMPORTADOR_TABLES_DBF_FIELD_TEXT_DATE_H_

#include <string_view>

#include "kit/calendar.h"

namespace importador {

// Reads two or three numbers separated by "/", spaces allowed before each number, around each
// separator and at the end. Each number takes digits while its value is below 1000. A year of
// one or two digits (leading zeros counted) falls in the century of `current_year`; with no
// year, `current_year` itself. False unless the whole text is used and names a day of the
// Gregorian calendar in years 1..9999.
bool ParseDate(std::string_view text, int current_year, CivilDate* out);

}  // namespace importador

#endif  // IMPORTADOR_TABLES_DBF_FIELD_TEXT_DATE_H_
