/*
 * Gregorian date arithmetic for years 1 to 9999: leap years fix month lengths, which bound the day
 * check, dates are written as fixed digit runs with no terminator, and Julian day numbers come
 * from integer formulas over a year that starts in March.
 */
#include "kit/calendar.h"

namespace importador {

bool IsLeapYear(int year) {
  // 2000 is a leap year but 1900 is not, because a century counts only when it divides by 400.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  // The month is checked before DaysInMonth, which indexes kDays by month - 1.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  return day <= DaysInMonth(year, month);
}

namespace {

// Fills `count` bytes from the right, padding with zeros and dropping higher digits, so 7 with
// count 2 gives "07".
void WriteDigits(int value, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void WriteYyyymmdd(int year, int month, int day, char* out) {
  WriteDigits(year, 4, out);
  WriteDigits(month, 2, out + 4);
  WriteDigits(day, 2, out + 6);
}

void WriteDdMmYyyy(int year, int month, int day, char* out) {
  WriteDigits(day, 2, out);
  out[2] = '/';
  WriteDigits(month, 2, out + 3);
  out[5] = '/';
  WriteDigits(year, 4, out + 6);
}

long JulianDay(int year, int month, int day) {
  // a is 1 only for January and February, which become months 10 and 11 of the year before, so a
  // leap day falls at the end of the year; 2000-01-01 gives y 6799 and m 10.
  long long a = (14 - month) / 12;
  long long y = static_cast<long long>(year) + 4800 - a;
  long long m = month + 12 * a - 3;
  return static_cast<long>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

void FromJulianDay(long jdn, int* year, int* month, int* day) {
  long long a = static_cast<long long>(jdn) + 32044;
  long long b = (4 * a + 3) / 146097;
  long long c = a - 146097 * b / 4;
  long long d = (4 * c + 3) / 1461;
  long long e = c - 1461 * d / 4;
  // m / 10 is 1 only for m 10 and 11, which turns them back into January and February of the next
  // year.
  long long m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

}  // namespace importador
