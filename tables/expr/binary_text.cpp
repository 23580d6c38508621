#include "tables/expr/binary_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace importador {

namespace {

class Bintoc : public Node {
 public:
  Bintoc(NodePtr number, int size)
      : Node(ExprType::kCharacter, number->constant(), size), number_(std::move(number)) {}

  int Chars(const char* rec, char* out) const override {
    const double value = number_->Num(rec);
    const int size = width();
    uint64_t bits;
    if (size == 8) {
      bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);  // -0 sorts with +0
      bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    } else {
      // An integer of `size` bytes, held to its range rather than wrapped round, so that a
      // value too large for the key still sorts after the others.
      const double top = std::ldexp(1.0, 8 * size - 1);
      double n = std::round(value);  // halves away from zero, as xBase rounds
      if (!(n >= -top)) n = -top;    // also NaN
      if (n > top - 1) n = top - 1;
      bits = static_cast<uint64_t>(static_cast<int64_t>(n) + static_cast<int64_t>(top));
    }
    for (int i = size - 1; i >= 0; --i) {
      out[i] = static_cast<char>(bits & 0xFF);
      bits >>= 8;
    }
    return size;
  }

 private:
  NodePtr number_;
};

class Chr : public Node {
 public:
  explicit Chr(NodePtr code)
      : Node(ExprType::kCharacter, code->constant(), 1), code_(std::move(code)) {}

  int Chars(const char* rec, char* out) const override {
    double n = std::trunc(code_->Num(rec));
    if (!std::isfinite(n)) n = 0;
    out[0] = static_cast<char>(static_cast<int64_t>(std::fmod(n, 256.0)) & 0xFF);
    return 1;
  }

 private:
  NodePtr code_;
};

}  // namespace

NodePtr MakeBintoc(NodePtr number, int size) {
  return std::make_unique<Bintoc>(std::move(number), size);
}

NodePtr MakeChr(NodePtr code) {
  return std::make_unique<Chr>(std::move(code));
}

}  // namespace importador
