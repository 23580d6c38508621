// The Gregorian calendar, for dates of years 1 to 9999: the checks the fields and the
// expressions make, and day numbers that dates are counted and compared by.
#ifndef IMPORTADOR_KIT_CALENDAR_H_
#define IMPORTADOR_KIT_CALENDAR_H_

namespace importador {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

bool IsLeapYear(int year);
// REQUIRES: 1 <= month <= 12.
int DaysInMonth(int year, int month);
// Whether the three name a day of years 1 to 9999.
bool IsValidDate(int year, int month, int day);

// The 8 digits yyyymmdd of a date: the stored form of a D field, and DTOS().
void WriteYyyymmdd(int year, int month, int day, char* out);
// The 10 characters dd/mm/yyyy: DTOC() under the British format.
void WriteDdMmYyyy(int year, int month, int day, char* out);

// Julian day number of a Gregorian date (2000-01-01 = 2451545); and back.
long JulianDay(int year, int month, int day);
void FromJulianDay(long jdn, int* year, int* month, int* day);

}  // namespace importador

#endif  // IMPORTADOR_KIT_CALENDAR_H_
