/*
 * Parses day/month/year dates by walking the text left to right with a single DateScanner.
 * ParseDate asks it for a number, a separator and a number, then for either the end or a
 * separator, a year and the end, and each step skips blanks first. The numbers become a date only
 * after IsValidDate accepts them.
 */
#include "tables/dbf/field_text_date.h"

namespace importador {

namespace {

class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

  bool Separator() {
    SkipBlanks();
    if (pos_ == text_.size() || text_[pos_] != '/') return false;
    ++pos_;
    return true;
  }

  // Stops once the value reaches 1000, so "12345" reads 1234 and leaves the 5 behind, which
  // then fails the date; `digits` counts leading zeros too.
  bool Number(int* value, int* digits) {
    SkipBlanks();
    const size_t start = pos_;
    int n = 0;
    // The n < 1000 test comes before each digit is taken, so the value never passes 9999.
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && n < 1000) {
      n = n * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    *value = n;
    *digits = static_cast<int>(pos_ - start);
    // False when no digit was read, as for "/5" or an empty remainder.
    return pos_ > start;
  }

 private:
  // Only the space character counts as a blank; a tab stops the scan.
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseDate(std::string_view text, int current_year, CivilDate* out) {
  DateScanner scan(text);
  int day, month, year, digits;
  if (!scan.Number(&day, &digits) || !scan.Separator() || !scan.Number(&month, &digits)) {
    return false;
  }
  if (scan.AtEnd()) {
    year = current_year;
  } else {
    if (!scan.Separator() || !scan.Number(&year, &digits) || !scan.AtEnd()) return false;
    // Here digits counts the year's digits: with current_year 2024, "24" becomes 2024, while
    // "0024" stays 24.
    if (digits <= 2) year += current_year / 100 * 100;
  }
  if (!IsValidDate(year, month, day)) return false;
  *out = CivilDate{year, month, day};
  return true;
}

}  // namespace importador
