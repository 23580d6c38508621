/*
 * Builds expression nodes that yield character values. Most of them (the InPlace family) let the
 * argument write its text into the output buffer first, then reshape those bytes there by mapping,
 * trimming, shifting, padding or copying. Each Make function fixes the node's width at build time
 * from the argument's width and the constant counts, so Chars only has to keep its byte count
 * within that width. The date and number nodes instead write a fixed width of their own from the
 * argument's Num, Ymd or StoredDigits value. Every Chars returns how many bytes it left at the
 * start of out.
 */
#include "tables/expr/text_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tables/expr/calendar.h"
#include "tables/expr/case.h"
#include "tables/expr/number.h"

namespace importador {

namespace {

// A function of one character argument that works on the argument's bytes in place.
class InPlace : public Node {
 protected:
  // Passed as the width to keep the argument's own width, for functions that never lengthen their
  // text.
  static constexpr int kArgWidth = -1;

  // The node is constant when its argument is, and it passes on the argument's room(), because the
  // argument writes into this same buffer first.
  InPlace(NodePtr arg, int width)
      : Node(ExprType::kCharacter, arg->constant(), width == kArgWidth ? arg->width() : width,
             arg->room()),
        arg_(std::move(arg)) {}

  NodePtr arg_;
};

class CaseMap : public InPlace {
 public:
  CaseMap(NodePtr arg, const unsigned char* table)
      : InPlace(std::move(arg), kArgWidth), table_(table) {}

  int Chars(const char* rec, char* out) const override {
    int n = arg_->Chars(rec, out);
    // Each of the n bytes goes through the table, so the length never changes.
    MapBytes(table_, out, n);
    return n;
  }

 private:
  const unsigned char* table_;
};

class Trim : public InPlace {
 public:
  Trim(NodePtr arg, bool leading, bool trailing)
      : InPlace(std::move(arg), kArgWidth), leading_(leading), trailing_(trailing) {}

  int Chars(const char* rec, char* out) const override {
    // Trailing blanks are cut first, so an all-blank value is already empty before the leading
    // loop runs. For example, "  ab " with both sides trimmed becomes 4 bytes, then skip 2,
    // leaving "ab" and returning 2.
    int n = arg_->Chars(rec, out);
    if (trailing_) {
      while (n > 0 && out[n - 1] == ' ') --n;
    }
    if (leading_) {
      int skip = 0;
      while (skip < n && out[skip] == ' ') ++skip;
      if (skip > 0) std::memmove(out, out + skip, n - skip);
      n -= skip;
    }
    return n;
  }

 private:
  bool leading_, trailing_;
};

class Substr : public InPlace {
 public:
  // skip_ is the number of bytes before start, 0 for start 1.
  Substr(NodePtr arg, int start, int width) : InPlace(std::move(arg), width), skip_(start - 1) {}

  int Chars(const char* rec, char* out) const override {
    int n = arg_->Chars(rec, out);
    // A start past the value's actual end gives empty text, for example start 5 on a 3-byte value.
    if (n <= skip_) return 0;
    // Example: a 10-byte value with start 3 and width 4 gives skip 2 and count min(8, 4) = 4, so
    // bytes 3 to 6 move to the front.
    int count = std::min(n - skip_, width());
    if (skip_ > 0) std::memmove(out, out + skip_, count);
    return count;
  }

 private:
  int skip_;
};

class Right : public InPlace {
 public:
  Right(NodePtr arg, int width) : InPlace(std::move(arg), width) {}

  int Chars(const char* rec, char* out) const override {
    int n = arg_->Chars(rec, out);
    // Keeps the last count bytes: a 7-byte value with width 3 has bytes 5 to 7 moved to the front,
    // while a value no longer than the width is returned whole.
    int count = std::min(n, width());
    if (count < n) std::memmove(out, out + n - count, count);
    return count;
  }
};

class Pad : public InPlace {
 public:
  Pad(NodePtr arg, int width, char fill, PadSide side)
      : InPlace(std::move(arg), width), fill_(fill), side_(side) {}

  int Chars(const char* rec, char* out) const override {
    const int w = width();
    int n = arg_->Chars(rec, out);
    // Text as long as the width or longer is cut to its first w bytes just by returning w.
    if (n >= w) return w;
    // before is the fill placed ahead of the text: all of it for left padding, half rounded down
    // for center, none for right. For example, w 7 and n 2 centred give 2 before and 3 after.
    int before = side_ == PadSide::kLeft ? w - n : (side_ == PadSide::kCenter ? (w - n) / 2 : 0);
    if (before > 0) {
      // The text is moved right before the fill is written over its old place; memmove copes with
      // the overlap.
      std::memmove(out + before, out, n);
      std::memset(out, fill_, before);
    }
    std::memset(out + before + n, fill_, w - before - n);
    return w;
  }

 private:
  char fill_;
  PadSide side_;
};

class Replicate : public InPlace {
 public:
  Replicate(NodePtr arg, int times, int width) : InPlace(std::move(arg), width), times_(times) {}

  int Chars(const char* rec, char* out) const override {
    int n = arg_->Chars(rec, out);
    // The argument has already run, but zero repeats (the build clamps negatives to 0) return
    // empty text.
    if (times_ <= 0) return 0;
    // Each further copy is taken from the first n bytes, giving n * times_ bytes, which stays
    // within the width built from the argument's width times times_.
    for (int i = 1; i < times_; ++i) std::memcpy(out + i * n, out, n);
    return n * times_;
  }

 private:
  int times_;
};

class Str : public Node {
 public:
  Str(NodePtr number, int length, int decimals)
      : Node(ExprType::kCharacter, number->constant(), length),
        number_(std::move(number)),
        decimals_(decimals) {}

  int Chars(const char* rec, char* out) const override {
    // The result is always length bytes, however large the number.
    FormatStr(number_->Num(rec), width(), decimals_, out);
    return width();
  }

 private:
  NodePtr number_;
  int decimals_;
};

// DTOS and DTOC: fixed text, blanks for the empty date.
class DateText : public Node {
 public:
  DateText(NodePtr date, bool dtos)
      : Node(ExprType::kCharacter, date->constant(), dtos ? 8 : 10),
        date_(std::move(date)),
        dtos_(dtos) {}

  int Chars(const char* rec, char* out) const override {
    if (dtos_) {
      // A node that has stored digits skips the Ymd decoding; a null return falls back to it.
      if (const char* digits = date_->StoredDigits(rec)) {
        std::memcpy(out, digits, 8);  // a date field's bytes are DTOS's text already
        return 8;
      }
    }
    int year, month, day;
    // A date that Ymd cannot give yields blanks of the width, and DTOC keeps its slashes in them.
    if (!date_->Ymd(rec, &year, &month, &day)) {
      std::memcpy(out, dtos_ ? "        " : "  /  /    ", width());
    } else if (dtos_) {
      WriteYyyymmdd(year, month, day, out);
    } else {
      WriteDdMmYyyy(year, month, day, out);
    }
    return width();
  }

 private:
  NodePtr date_;
  bool dtos_;
};

// TTOC: the date and time of a datetime (or of a date, at midnight), to the second.
class DateTimeText : public Node {
 public:
  DateTimeText(NodePtr when, TtocForm form)
      : Node(ExprType::kCharacter, when->constant(), WidthOf(form)),
        when_(std::move(when)),
        form_(form) {}

  // kDigits is 8 date digits plus 6 time digits; kIso is 10 date bytes, a T and an 8-byte clock;
  // kTime12 is the 11-byte clock; kBritish12 is 10 + 1 + 11.
  static int WidthOf(TtocForm form) {
    switch (form) {
      case TtocForm::kDigits:
        return 14;
      case TtocForm::kIso:
        return 19;
      case TtocForm::kTime12:
        return 11;
      case TtocForm::kBritish12:
        return 22;
    }
    return 0;
  }

  int Chars(const char* rec, char* out) const override {
    const double value = when_->Num(rec);
    // The integer part of the value is the day number and the fraction is the time of day.
    long day = static_cast<long>(std::floor(value));
    // Whole seconds, as the stored milliseconds round to them.
    long seconds = std::lround((value - static_cast<double>(day)) * 86400.0);
    // Rounding can reach a whole day: a fraction of 0.999999 rounds to 86400 seconds, which
    // becomes 00:00:00 of the next day.
    if (seconds >= 86400) {
      ++day;
      seconds -= 86400;
    }
    // Zero or negative values, and day numbers outside the range accepted here, give blanks of the
    // form's width.
    if (value <= 0 || day < 1721426 || day > 5373484) {
      std::memset(out, ' ', width());
      return width();
    }
    int year, month, mday;
    FromJulianDay(day, &year, &month, &mday);
    // Example: 48330 seconds gives hour 13, minute 25 and second 30.
    const int hour = static_cast<int>(seconds / 3600), minute = static_cast<int>(seconds / 60 % 60),
              second = static_cast<int>(seconds % 60);
    // kIso writes the date digits here first, so that the dashes can be put between them in out.
    char date[10];
    switch (form_) {
      case TtocForm::kDigits:
        WriteYyyymmdd(year, month, mday, out);
        TwoDigits(hour, out + 8);
        TwoDigits(minute, out + 10);
        TwoDigits(second, out + 12);
        break;
      case TtocForm::kIso:
        WriteYyyymmdd(year, month, mday, date);
        std::memcpy(out, date, 4);
        out[4] = '-';
        std::memcpy(out + 5, date + 4, 2);
        out[7] = '-';
        std::memcpy(out + 8, date + 6, 2);
        out[10] = 'T';
        Clock(hour, minute, second, out + 11);
        break;
      case TtocForm::kBritish12:
        WriteDdMmYyyy(year, month, mday, out);
        out[10] = ' ';
        Clock12(hour, minute, second, out + 11);
        break;
      case TtocForm::kTime12:
        Clock12(hour, minute, second, out);
        break;
    }
    return width();
  }

 private:
  static void TwoDigits(int n, char* out) {
    out[0] = static_cast<char>('0' + n / 10);
    out[1] = static_cast<char>('0' + n % 10);
  }
  static void Clock(int hour, int minute, int second, char* out) {
    TwoDigits(hour, out);
    out[2] = ':';
    TwoDigits(minute, out + 3);
    out[5] = ':';
    TwoDigits(second, out + 6);
  }

  // "01:45:30 PM": 11 characters.
  static void Clock12(int hour, int minute, int second, char* out) {
    // Hours 0 and 12 show as 12, and 13 shows as 01 with PM.
    Clock(hour % 12 == 0 ? 12 : hour % 12, minute, second, out);
    std::memcpy(out + 8, hour < 12 ? " AM" : " PM", 3);
  }

  NodePtr when_;
  TtocForm form_;
};

}  // namespace

NodePtr MakeCaseMap(NodePtr text, bool upper) {
  return std::make_unique<CaseMap>(std::move(text), upper ? UpperTable() : LowerTable());
}

NodePtr MakeTrim(NodePtr text, bool leading, bool trailing) {
  return std::make_unique<Trim>(std::move(text), leading, trailing);
}

NodePtr MakeSubstr(NodePtr text, int start, int count) {
  // The width is what remains after start - 1 bytes, never negative, then capped by count when one
  // is given. For example, width 10, start 4 and count 20 give 7.
  int width = std::max(0, text->width() - (start - 1));
  if (count >= 0) width = std::min(width, count);
  return std::make_unique<Substr>(std::move(text), start, width);
}

NodePtr MakeRight(NodePtr text, int count) {
  // A negative count gives width 0, and a count over the text's width is capped at it.
  int width = std::min(text->width(), std::max(0, count));
  return std::make_unique<Right>(std::move(text), width);
}

NodePtr MakePad(NodePtr text, int width, char fill, PadSide side) {
  return std::make_unique<Pad>(std::move(text), width, fill, side);
}

NodePtr MakeReplicate(NodePtr text, int times) {
  // Negative repeats become 0, so both the width and the result are empty.
  times = std::max(0, times);
  int width = text->width() * times;
  return std::make_unique<Replicate>(std::move(text), times, width);
}

NodePtr MakeStr(NodePtr number, int length, int decimals) {
  return std::make_unique<Str>(std::move(number), length, decimals);
}

NodePtr MakeDtos(NodePtr date) {
  return std::make_unique<DateText>(std::move(date), true);
}

NodePtr MakeDtoc(NodePtr date) {
  return std::make_unique<DateText>(std::move(date), false);
}

NodePtr MakeTtoc(NodePtr when, TtocForm form) {
  return std::make_unique<DateTimeText>(std::move(when), form);
}

}  // namespace importador
