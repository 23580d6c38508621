/*
 * Checks the bytes of a compound index file page by page and returns its problems, empty when none
 * is found. Run reads the file header, walks the tag list tree, then each tag's key tree through
 * CheckTree, CheckNode and CheckLeaf, and finally the free list. Every page reached is counted in
 * claims_, so a page reached twice or never reached is reported. Problems accumulate rather than
 * stop the walk, except where a bad value would make the following reads meaningless.
 */
#include "tests/support/cdx_check.h"

#include <cstdio>
#include <cstring>

namespace importador {
namespace testing {

namespace {

constexpr size_t kPage = 512;
constexpr uint32_t kNone = 0xFFFFFFFF;

// These readers are little-endian; U32BE reads the big-endian record numbers and child pointers of
// interior entries.
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
  return U16(p) | uint32_t{U16(p + 2)} << 16;
}
uint32_t U32BE(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%X", static_cast<unsigned>(v));
  return buf;
}

struct Entry {
  std::string key;
  uint32_t recno;
};

// Keys are ordered by key, then by record number, so equal keys must come with rising record
// numbers, and an entry equal to the one before in both counts as out of order.
bool Less(const Entry& a, const Entry& b) {
  int c = a.key.compare(b.key);  // std::string compares bytes as unsigned char
  return c < 0 || (c == 0 && a.recno < b.recno);
}

class Checker {
 public:
  Checker(const std::string& bytes, const CdxCheckOptions& options)
      : data_(reinterpret_cast<const uint8_t*>(bytes.data())),
        size_(bytes.size()),
        options_(options),
        claims_(bytes.size() / kPage, 0) {}

  std::vector<std::string> Run() {
    // The header takes two pages. A file of 1024 bytes passes this test, while 512 or 1000 fail,
    // and claims_ relies on whole pages.
    if (size_ < 2 * kPage || size_ % kPage != 0) {
      Problem("file size " + std::to_string(size_) + " is not a whole number of pages");
      return problems_;
    }
    Claim(0, 2, "file header");
    // Offset 12 holds the tag list's key length, offset 0 its root, and offset 4 the free list's
    // head.
    uint16_t list_key_length = U16(data_ + 12);
    // In the tag list each key is a tag name padded with spaces, and its record number is the
    // offset of that tag's header, which CheckTag then claims.
    std::vector<Entry> tags = CheckTree(U32(data_), list_key_length, ' ', "tag list");
    for (const Entry& t : tags) CheckTag(t);
    CheckFreeList(U32(data_ + 4));
    // This scan runs last because a page counts as used only once every tree and the free list
    // have claimed theirs.
    if (!options_.allow_unused_pages) {
      for (size_t i = 0; i < claims_.size(); i++) {
        if (claims_[i] == 0) Problem("page " + Hex(static_cast<uint32_t>(i * kPage)) + " unused");
      }
    }
    return problems_;
  }

 private:
  void Problem(const std::string& what) { problems_.push_back(what); }

  bool InFile(uint32_t offset, size_t pages) const {
    // The sum is widened to 64 bits so an offset near the top of the 32-bit range cannot wrap
    // around and pass.
    return offset % kPage == 0 && uint64_t{offset} + pages * kPage <= size_;
  }

  bool Claim(uint32_t offset, size_t pages, const std::string& what) {
    if (!InFile(offset, pages)) {
      Problem(what + ": pointer " + Hex(offset) + " is not a page of the file");
      return false;
    }
    bool fresh = true;
    for (size_t i = 0; i < pages; i++) {
      // Every reach is counted, so a page shared by two trees, or a loop back to an earlier page,
      // is reported. The false return then stops the caller from walking it again.
      if (claims_[offset / kPage + i]++ > 0) {
        Problem(what + ": page " + Hex(static_cast<uint32_t>(offset + i * kPage)) +
                " reached more than once");
        fresh = false;
      }
    }
    return fresh;
  }

  void CheckTag(const Entry& t) {
    // Trailing spaces are cut from the name; a name of only spaces becomes empty.
    std::string name = t.key.substr(0, t.key.find_last_not_of(' ') + 1);
    std::string what = "tag " + name;
    if (!Claim(t.recno, 2, what + " header")) return;
    const uint8_t* h = data_ + t.recno;
    uint16_t key_length = U16(h + 12);
    if (key_length == 0 || key_length > 240) {
      Problem(what + ": key length " + std::to_string(key_length));
      return;
    }
    // 0x02: keys with a NULL marker (Visual FoxPro); 0x04: primary or candidate key.
    if (h[14] & 0x10) Problem(what + ": unexpected option bits");
    size_t key_at = U16(h + 508), key_len = U16(h + 510);
    size_t for_at = U16(h + 504), for_len = U16(h + 506);
    // Both expressions must lie inside the 512-byte header page, and the key expression needs at
    // least two bytes.
    if (key_at + key_len > 512 || for_at + for_len > 512 || key_len < 2) {
      Problem(what + ": expression pool is inconsistent");
    }
    // Bit 0x08 must be set exactly when the FOR expression is longer than one byte.
    if (((h[14] & 0x08) != 0) != (for_len > 1)) Problem(what + ": FOR bit and expression differ");
    // The pad byte seeds the first key of each leaf and fills trailing bytes; tags not named in
    // the options use a space.
    auto pad = options_.pad.find(name);
    std::vector<Entry> keys =
        CheckTree(U32(h), key_length, pad == options_.pad.end() ? ' ' : pad->second, what);
    // Either bit 0x01 or 0x04 forbids equal keys. The keys come back in tree order, so repeats in
    // a sound tree lie side by side.
    if (h[14] & 0x05) {
      for (size_t i = 1; i < keys.size(); i++) {
        if (keys[i].key == keys[i - 1].key)
          Problem(what + ": UNIQUE or candidate tag repeats a key");
      }
    }
    if (h[14] & 0x02) {
      for (const Entry& k : keys) {
        if (k.key[0] != '\x00' && k.key[0] != '\x80') {
          Problem(what + ": key of record " + std::to_string(k.recno) + " has no NULL marker");
        }
      }
    }
  }

  // Returns the keys of the tree in order.
  std::vector<Entry> CheckTree(uint32_t root, uint16_t key_length, uint8_t pad,
                               const std::string& what) {
    std::vector<Entry> keys;
    // levels[d] gathers the node offsets at depth d from left to right, because CheckNode visits
    // children in entry order.
    std::vector<std::vector<uint32_t>> levels;
    int leaf_depth = -1;
    CheckNode(root, 0, key_length, pad, what, &keys, &levels, &leaf_depth);
    for (const std::vector<uint32_t>& level : levels) {
      for (size_t i = 0; i < level.size(); i++) {
        const uint8_t* p = data_ + level[i];
        uint32_t left = i == 0 ? kNone : level[i - 1];
        uint32_t right = i + 1 == level.size() ? kNone : level[i + 1];
        // Each node's left link at +4 and right link at +8 must name its neighbours on the same
        // level, with kNone at either end.
        if (U32(p + 4) != left || U32(p + 8) != right) {
          Problem(what + ": node " + Hex(level[i]) + " has wrong sibling links");
        }
      }
    }
    for (size_t i = 1; i < keys.size(); i++) {
      if (!Less(keys[i - 1], keys[i])) {
        Problem(what + ": key " + std::to_string(i) + " (record " + std::to_string(keys[i].recno) +
                ") out of order");
      }
    }
    return keys;
  }

  void CheckNode(uint32_t offset, int depth, uint16_t key_length, uint8_t pad,
                 const std::string& what, std::vector<Entry>* keys,
                 std::vector<std::vector<uint32_t>>* levels, int* leaf_depth) {
    // The depth limit bounds recursion. A page reached again fails Claim, so a loop in the tree
    // ends there.
    if (depth > 32 || !Claim(offset, 1, what)) return;
    if (levels->size() <= static_cast<size_t>(depth)) levels->resize(depth + 1);
    (*levels)[depth].push_back(offset);
    const uint8_t* p = data_ + offset;
    uint16_t attributes = U16(p);
    uint16_t count = U16(p + 2);
    std::string node = what + ": node " + Hex(offset);
    if (attributes > 3) Problem(node + ": attributes " + std::to_string(attributes));
    // The root bit must be set on the root node and on no other.
    if (((attributes & 1) != 0) != (depth == 0)) Problem(node + ": root bit wrong");
    if (attributes & 2) {
      // The first leaf met fixes the depth that every other leaf must share.
      if (*leaf_depth >= 0 && *leaf_depth != depth) Problem(node + ": leaves at different depths");
      *leaf_depth = depth;
      if (count == 0 && depth != 0) Problem(node + ": empty leaf below the root");
      CheckLeaf(p, key_length, pad, node, keys);
      return;
    }
    // After a 12-byte node header, each interior entry holds key_length key bytes, a 4-byte record
    // number and a 4-byte child pointer. With key_length 10, at most 27 entries of 18 bytes fit in
    // the 500 bytes left.
    size_t entry_size = key_length + 8u;
    if (count == 0 || count * entry_size > kPage - 12) {
      Problem(node + ": " + std::to_string(count) + " interior entries");
      return;
    }
    for (size_t i = 0; i < count; i++) {
      const uint8_t* e = p + 12 + i * entry_size;
      size_t before = keys->size();
      CheckNode(U32BE(e + key_length + 4), depth + 1, key_length, pad, what, keys, levels,
                leaf_depth);
      // A child that gave no keys is skipped, so its own problem is not reported again as a
      // mismatch here.
      if (keys->size() == before) continue;
      const Entry& last = keys->back();
      // The entry must repeat its child's last key and record number, which is the greatest key
      // below it.
      if (last.key != std::string(reinterpret_cast<const char*>(e), key_length) ||
          last.recno != U32BE(e + key_length)) {
        Problem(node + ": entry " + std::to_string(i) + " is not its child's greatest key");
      }
    }
  }

  void CheckLeaf(const uint8_t* p, uint16_t key_length, uint8_t pad, const std::string& node,
                 std::vector<Entry>* keys) {
    uint32_t rec_mask = U32(p + 14);
    // Each leaf entry is a little-endian integer of entry_bytes bytes. Its low rec_bits hold the
    // record number, then come the count of bytes shared with the previous key, then the count of
    // trailing pad bytes.
    int rec_bits = p[20], dup_bits = p[21], trail_bits = p[22], entry_bytes = p[23];
    if (entry_bytes < 3 || entry_bytes > 8 || rec_bits + dup_bits + trail_bits != 8 * entry_bytes ||
        rec_bits > 32 || dup_bits > 8 || trail_bits > 8) {
      Problem(node + ": bit widths " + std::to_string(rec_bits) + "/" + std::to_string(dup_bits) +
              "/" + std::to_string(trail_bits) + " in " + std::to_string(entry_bytes) + " bytes");
      return;
    }
    // A full 32-bit mask is written out because shifting 1u by 32 bits is undefined.
    if (rec_mask != (rec_bits == 32 ? kNone : (1u << rec_bits) - 1) ||
        p[18] != (1u << dup_bits) - 1 || p[19] != (1u << trail_bits) - 1) {
      Problem(node + ": masks do not match the bit widths");
    }
    // Each count field must be able to hold the key length itself.
    if ((1 << dup_bits) <= key_length || (1 << trail_bits) <= key_length) {
      Problem(node + ": counts cannot hold the key length");
    }
    uint16_t count = U16(p + 2);
    size_t used = 0;
    size_t key_end = kPage;
    // key carries over between entries, so its first dup bytes are the previous key's. With
    // key_length 10, a previous key of ABCDE and five pads, dup 3 and trail 4, the three stored
    // bytes XYZ give ABCXYZ followed by four pads.
    std::string key(key_length, static_cast<char>(pad));
    for (size_t i = 0; i < count; i++) {
      uint64_t e = 0;
      for (int b = 0; b < entry_bytes; b++) e |= uint64_t{p[24 + i * entry_bytes + b]} << (8 * b);
      uint32_t recno = static_cast<uint32_t>(e & rec_mask);
      size_t dup = (e >> rec_bits) & p[18];
      size_t trail = (e >> (rec_bits + dup_bits)) & p[19];
      if (i == 0 && dup != 0) Problem(node + ": first key shares bytes");
      if (dup + trail > key_length) {
        Problem(node + ": entry " + std::to_string(i) + " counts exceed the key");
        return;
      }
      size_t stored = key_length - dup - trail;
      used += entry_bytes + stored;
      // Entries grow up from byte 24, and stored key bytes grow down from the page end; the two
      // areas must not cross.
      if (24 + (i + 1) * entry_bytes + (kPage - key_end) + stored > kPage) {
        Problem(node + ": keys overlap the entries");
        return;
      }
      key_end -= stored;
      std::memcpy(&key[dup], p + key_end, stored);
      std::memset(&key[key_length - trail], pad, trail);
      keys->push_back({key, recno});
    }
    // Free space is what remains of 512 bytes after the 24-byte leaf header and the entries and
    // key bytes. For three 4-byte entries storing 5, 2 and 0 key bytes, used is 19 and the field
    // must read 469.
    if (U16(p + 12) != 488 - used) {
      Problem(node + ": free space " + std::to_string(U16(p + 12)) + ", expected " +
              std::to_string(488 - used));
    }
  }

  void CheckFreeList(uint32_t head) {
    // Each free page holds the next one's offset in its first four bytes, and 0 or kNone ends the
    // list. A Claim failure ends the walk, so a loop cannot run forever.
    for (uint32_t page = head; page != 0 && page != kNone; page = U32(data_ + page)) {
      if (!Claim(page, 1, "free list")) return;
    }
  }

  const uint8_t* data_;
  size_t size_;
  // The options are held by reference, so they, like the bytes data_ points into, must outlive the
  // Checker, as they do in CheckCdx.
  const CdxCheckOptions& options_;
  // This holds a reach count for each page, indexed by offset / kPage.
  std::vector<int> claims_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> CheckCdx(const std::string& bytes, const CdxCheckOptions& options) {
  return Checker(bytes, options).Run();
}

}  // namespace testing
}  // namespace importador
