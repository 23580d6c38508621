/*
 * Builds the leaf nodes of an expression, each reading one field's bytes straight from a raw
 * record at the field's offset. MakeFieldNode picks a node class by field type and length, throws
 * ExprError for any other combination, and marks the node with the field's null bit in _NullFlags
 * when that bit lies inside the flags field. MakeDeletedNode reads the deletion byte at the start
 * of the record.
 */
#include "tables/expr/fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/coding.h"
#include "tables/expr/calendar.h"
#include "tables/expr/number.h"

namespace importador {

namespace {

class CharField : public Node {
 public:
  CharField(uint32_t offset, int length)
      : Node(ExprType::kCharacter, false, length), offset_(offset) {}

  int Chars(const char* rec, char* out) const override {
    std::memcpy(out, rec + offset_, width());
    return width();
  }
  // A view into the record itself, with no copy, so it needs no scratch room.
  std::string_view View(const char* rec, char*) const override {
    return std::string_view(rec + offset_, width());
  }
  int view_room() const override { return 0; }

 private:
  uint32_t offset_;
};

// A varchar (V) field: the bytes stored, as many as the last byte counts when the field's
// length bit is set in _NullFlags, else the whole width. Its key, like any text that varies in
// length, is padded with blanks to the width (as Visual FoxPro pads varchar keys), so it sorts
// and compares like a character field holding the same text.
class VarcharField : public Node {
 public:
  VarcharField(uint32_t offset, int length, uint32_t flag_byte, uint8_t flag_mask)
      : Node(ExprType::kCharacter, false, length),
        offset_(offset),
        flag_byte_(flag_byte),
        flag_mask_(flag_mask) {}

  int Chars(const char* rec, char* out) const override {
    // View ignores the out buffer, so the bytes are copied out of the record.
    std::string_view v = View(rec, out);
    std::memcpy(out, v.data(), v.size());
    return static_cast<int>(v.size());
  }
  std::string_view View(const char* rec, char*) const override {
    int n = width();
    // Width 10: with the bit clear, all 10 bytes, the last byte included; with it set and a last
    // byte of 3, three bytes; with a last byte of 200, nine bytes.
    if ((static_cast<uint8_t>(rec[flag_byte_]) & flag_mask_) != 0) {
      // A count beyond the room before it is damage; what the field can hold is taken.
      n = std::min(static_cast<int>(static_cast<uint8_t>(rec[offset_ + width() - 1])), width() - 1);
    }
    return std::string_view(rec + offset_, static_cast<size_t>(n));
  }
  int view_room() const override { return 0; }

 private:
  uint32_t offset_;
  uint32_t flag_byte_;
  uint8_t flag_mask_;
};

class NumericField : public Node {
 public:
  NumericField(uint32_t offset, uint32_t length)
      : Node(ExprType::kNumeric, false), offset_(offset), length_(length) {}

  double Num(const char* rec) const override {
    return ParseNumberPrefix(rec + offset_, length_, true);
  }

 private:
  uint32_t offset_;
  uint32_t length_;
};

class IntegerField : public Node {
 public:
  explicit IntegerField(uint32_t offset) : Node(ExprType::kNumeric, false), offset_(offset) {}

  double Num(const char* rec) const override {
    // Four bytes, little-endian, taken as signed: FF FF FF FF reads as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(GetUintLE(rec + offset_, 4)));
  }

 private:
  uint32_t offset_;
};

class CurrencyField : public Node {
 public:
  explicit CurrencyField(uint32_t offset) : Node(ExprType::kNumeric, false), offset_(offset) {}

  double Num(const char* rec) const override {
    // A signed 64-bit count of ten-thousandths: 12345 reads as 1.2345.
    return static_cast<double>(static_cast<int64_t>(GetUintLE(rec + offset_, 8))) / 10000.0;
  }

 private:
  uint32_t offset_;
};

class DoubleField : public Node {
 public:
  explicit DoubleField(uint32_t offset) : Node(ExprType::kNumeric, false), offset_(offset) {}

  double Num(const char* rec) const override {
    // A little-endian IEEE double, its bits taken as they stand.
    return std::bit_cast<double>(GetUintLE(rec + offset_, 8));
  }

 private:
  uint32_t offset_;
};

class DateField : public Node {
 public:
  explicit DateField(uint32_t offset) : Node(ExprType::kDate, false), offset_(offset) {}

  double Num(const char* rec) const override {
    return static_cast<double>(ParseStoredDate(rec + offset_));
  }
  // The eight stored digits, or nullptr when they are not a valid date.
  const char* StoredDigits(const char* rec) const override {
    int year, month, day;
    return Ymd(rec, &year, &month, &day) ? rec + offset_ : nullptr;
  }
  // The stored digits are the date already; no round trip through the day number.
  bool Ymd(const char* rec, int* year, int* month, int* day) const override {
    const char* p = rec + offset_;
    for (int i = 0; i < 8; ++i) {
      if (p[i] < '0' || p[i] > '9') return false;
    }
    *year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    *month = (p[4] - '0') * 10 + (p[5] - '0');
    *day = (p[6] - '0') * 10 + (p[7] - '0');
    // Only digit bytes make a date, and they must form a real calendar date.
    return IsValidDate(*year, *month, *day);
  }

 private:
  uint32_t offset_;
};

class DateTimeField : public Node {
 public:
  explicit DateTimeField(uint32_t offset) : Node(ExprType::kDateTime, false), offset_(offset) {}

  double Num(const char* rec) const override {
    const char* p = rec + offset_;
    int32_t day = static_cast<int32_t>(static_cast<uint32_t>(GetUintLE(p, 4)));
    // Bytes 0-3 hold the day number and bytes 4-7 the milliseconds since midnight; eight blanks or
    // a day number of 0 or below is the empty datetime. Day 2451545 with 43200000 ms gives
    // 2451545.5.
    if (day <= 0 || std::memcmp(p, "        ", 8) == 0) return 0;
    int32_t ms = static_cast<int32_t>(static_cast<uint32_t>(GetUintLE(p + 4, 4)));
    return day + ms / 86400000.0;
  }

 private:
  uint32_t offset_;
};

class LogicalField : public Node {
 public:
  explicit LogicalField(uint32_t offset) : Node(ExprType::kLogical, false), offset_(offset) {}

  bool Logic(const char* rec) const override {
    char c = rec[offset_];
    // Only T, t, Y and y are true; any other byte, a blank included, is false.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  }

 private:
  uint32_t offset_;
};

class DeletedFlag : public Node {
 public:
  DeletedFlag() : Node(ExprType::kLogical, false) {}

  // '*' in byte 0 marks a deleted record.
  bool Logic(const char* rec) const override { return rec[0] == '*'; }
};

}  // namespace

namespace {

NodePtr MakeValueNode(const FieldDef& f, const FieldDef* null_flags) {
  if (!f.is_system()) {
    switch (f.type) {
      case 'C':
        // A C field wider than kMaxExprWidth falls through to the error below.
        if (f.length <= static_cast<uint32_t>(kMaxExprWidth)) {
          return std::make_unique<CharField>(f.offset, static_cast<int>(f.length));
        }
        break;
      case 'V':
        // The varlength bit must lie inside _NullFlags: bit 12 needs a flags field of at least 2
        // bytes, and it gives byte offset + 1, mask 0x10.
        if (null_flags != nullptr && f.varlength_bit >= 0 && f.length > 0 &&
            null_flags->length * 8 > static_cast<uint32_t>(f.varlength_bit)) {
          return std::make_unique<VarcharField>(
              f.offset, static_cast<int>(f.length),
              null_flags->offset + static_cast<uint32_t>(f.varlength_bit / 8),
              static_cast<uint8_t>(1u << (f.varlength_bit % 8)));
        }
        break;
      case 'N':
      // N and F fields are read as text, at any length.
      case 'F':
        return std::make_unique<NumericField>(f.offset, f.length);
      case 'I':
        if (f.length == 4) return std::make_unique<IntegerField>(f.offset);
        break;
      case 'Y':
        if (f.length == 8) return std::make_unique<CurrencyField>(f.offset);
        break;
      case 'B':
        if (f.length == 8) return std::make_unique<DoubleField>(f.offset);
        break;
      case 'D':
        if (f.length == 8) return std::make_unique<DateField>(f.offset);
        break;
      case 'T':
        if (f.length == 8) return std::make_unique<DateTimeField>(f.offset);
        break;
      case 'L':
        if (f.length == 1) return std::make_unique<LogicalField>(f.offset);
        break;
      default:
        break;
    }
  }
  // System fields and every type and length not matched above end here, for example "field NOTES
  // of type M (length 4)".
  throw ExprError("field " + f.name + " of type " + std::string(1, f.type) + " (length " +
                  std::to_string(f.length) + ")");
}

}  // namespace

NodePtr MakeFieldNode(const FieldDef& f, const FieldDef* null_flags) {
  NodePtr node = MakeValueNode(f, null_flags);
  // A null bit is used only when it lies inside the flags field; otherwise the node is marked with
  // byte 0 and mask 0.
  if (null_flags != nullptr && f.null_bit >= 0 &&
      null_flags->length * 8 > static_cast<uint32_t>(f.null_bit)) {
    node->MarkField(null_flags->offset + static_cast<uint32_t>(f.null_bit / 8),
                    static_cast<uint8_t>(1u << (f.null_bit % 8)));
  } else {
    node->MarkField(0, 0);
  }
  return node;
}

NodePtr MakeDeletedNode() {
  return std::make_unique<DeletedFlag>();
}

}  // namespace importador
