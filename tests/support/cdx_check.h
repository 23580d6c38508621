// A structural checker for compound index files, written apart from the engine's own reader
// so that the two do not share their mistakes.
#ifndef IMPORTADOR_TESTS_SUPPORT_CDX_CHECK_H_
#define IMPORTADOR_TESTS_SUPPORT_CDX_CHECK_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace importador {
namespace testing {

struct CdxCheckOptions {
  // Pad byte of each tag's keys by tag name (blank when not listed): zero for numeric, date
  // and datetime keys.
  std::map<std::string, uint8_t> pad;
  // Pages neither in use nor on the free list are legal, only wasted; files written by other
  // engines may have them.
  bool allow_unused_pages = false;
};

// Checks every page of the index in `bytes`: each reachable exactly once (trees, tag headers,
// free list); node attributes (root bit on the top node only); sibling links per level;
// interior entries equal to their child's greatest key; key order (bytes, then record
// number); UNIQUE and candidate tags without repeats; the NULL marker of nullable keys; leaf
// masks, widths and free-space counts; the tag list sorted and pointing at tag headers.
// Returns the problems found, none when the file is sound.
std::vector<std::string> CheckCdx(const std::string& bytes, const CdxCheckOptions& options = {});

}  // namespace testing
}  // namespace importador

#endif  // IMPORTADOR_TESTS_SUPPORT_CDX_CHECK_H_
