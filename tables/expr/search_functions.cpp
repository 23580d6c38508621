/*
 * Nodes for AT and STRTRAN. Both read their strings through View, into Scratch buffers sized by
 * each argument's view_room. Optional counts go through CountOf, which truncates them and clamps
 * them to a bounded range. At returns the 1-based position of the chosen occurrence, or 0. Strtran
 * writes the text with occurrences replaced at the output pointer. Its width is the text's width,
 * because a replacement is never longer than what it replaces.
 */
#include "tables/expr/search_functions.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace importador {

namespace {

// A whole count read from a numeric argument; `otherwise` when there is no argument.
long CountOf(const Node* arg, const char* rec, long otherwise) {
  if (arg == nullptr) return otherwise;
  double n = std::trunc(arg->Num(rec));
  // Values at or below -1e9, and NaN, become -1; values above 1e9 become 1e9, so the cast to long
  // cannot overflow. A count of 2.7 gives 2.
  if (!(n > -1e9)) return -1;  // also NaN
  return n > 1e9 ? 1000000000L : static_cast<long>(n);
}

class At : public Node {
 public:
  At(NodePtr needle, NodePtr haystack, NodePtr occurrence)
      : Node(ExprType::kNumeric, needle->constant() && haystack->constant() &&
                                     (occurrence == nullptr || occurrence->constant())),
        needle_(std::move(needle)),
        haystack_(std::move(haystack)),
        occurrence_(std::move(occurrence)) {}

  double Num(const char* rec) const override {
    Scratch sn(needle_->view_room());
    Scratch sh(haystack_->view_room());
    std::string_view needle = needle_->View(rec, sn.data());
    std::string_view haystack = haystack_->View(rec, sh.data());
    long wanted = CountOf(occurrence_.get(), rec, 1);
    // An empty needle or an occurrence below 1 gives 0.
    if (needle.empty() || wanted < 1) return 0;
    size_t at = 0;
    // The search resumes one byte after each match, so matches may overlap. AT("a", "banana", 2)
    // finds 1, then 3, and returns 4.
    for (long seen = 0;; ++at) {
      at = haystack.find(needle, at);
      if (at == std::string_view::npos) return 0;
      if (++seen == wanted) return static_cast<double>(at + 1);
    }
  }

 private:
  NodePtr needle_, haystack_, occurrence_;
};

class Strtran : public Node {
 public:
  Strtran(NodePtr text, NodePtr find, NodePtr replacement, NodePtr first, NodePtr count)
      : Node(ExprType::kCharacter,
             text->constant() && find->constant() &&
                 (replacement == nullptr || replacement->constant()) &&
                 (first == nullptr || first->constant()) && (count == nullptr || count->constant()),
             text->width()),
        text_(std::move(text)),
        find_(std::move(find)),
        replacement_(std::move(replacement)),
        first_(std::move(first)),
        count_(std::move(count)) {}

  int Chars(const char* rec, char* out) const override {
    Scratch st(text_->view_room());
    Scratch sf(find_->view_room());
    Scratch sr(replacement_ == nullptr ? 0 : replacement_->view_room());
    std::string_view text = text_->View(rec, st.data());
    if (text.empty()) return 0;  // nothing to replace in, and maybe no storage to copy from
    std::string_view find = find_->View(rec, sf.data());
    std::string_view replacement;
    if (replacement_ != nullptr) replacement = replacement_->View(rec, sr.data());
    // First defaults to 1; a count of -1 means no limit.
    const long first = CountOf(first_.get(), rec, 1);
    const long count = CountOf(count_.get(), rec, -1);
    // The compiler allowed no replacement longer than the shortest find; a value can still
    // break that (a find of blanks trimmed to nothing), and then nothing is replaced.
    if (find.empty() || replacement.size() > find.size()) {
      std::memmove(out, text.data(), text.size());
      return static_cast<int>(text.size());
    }
    size_t n = 0, from = 0;
    long seen = 0, replaced = 0;
    for (;;) {
      size_t at = text.find(find, from);
      // A count of 0 replaces nothing, and the loop ends once count replacements are made.
      if (at == std::string_view::npos || (count >= 0 && replaced >= count)) break;
      ++seen;
      // Occurrences before `first` are copied with the matched bytes kept. STRTRAN("a-b-c", "-",
      // "", 2) keeps the first "-" and drops the second, giving "a-bc".
      if (seen < first) {
        at += find.size();
        std::memmove(out + n, text.data() + from, at - from);
        n += at - from;
      } else {
        std::memmove(out + n, text.data() + from, at - from);
        n += at - from;
        // An empty replacement may have no storage at all: no copy from a null pointer.
        if (!replacement.empty()) std::memcpy(out + n, replacement.data(), replacement.size());
        n += replacement.size();
        at += find.size();
        ++replaced;
      }
      // The search resumes after the whole match, so replaced occurrences never overlap.
      from = at;
    }
    // Copies whatever follows the last match, which is the whole text when there is none.
    std::memmove(out + n, text.data() + from, text.size() - from);
    return static_cast<int>(n + text.size() - from);
  }

 private:
  NodePtr text_, find_, replacement_, first_, count_;
};

}  // namespace

NodePtr MakeAt(NodePtr needle, NodePtr haystack, NodePtr occurrence) {
  return std::make_unique<At>(std::move(needle), std::move(haystack), std::move(occurrence));
}

NodePtr MakeStrtran(NodePtr text, NodePtr find, NodePtr replacement, NodePtr first, NodePtr count) {
  return std::make_unique<Strtran>(std::move(text), std::move(find), std::move(replacement),
                                   std::move(first), std::move(count));
}

}  // namespace importador
