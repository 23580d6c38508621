/*
 * Finds keys that occur more than once in a tag's keys sorted into index order. Each run of equal
 * keys gives one Repeat holding the key bytes and its first two record numbers, and the list is
 * then sorted by the second record number. One overload compares full keys from a KeyStore through
 * an index order; the other compares ShortKey values. For example, keys A,B,B,B,C give one Repeat,
 * for B.
 */
#include "tables/cdx/repeats.h"

#include <algorithm>
#include <cstring>

#include "kit/coding.h"

namespace importador {
namespace cdx {

namespace {

void BySecondRecord(std::vector<Repeat>* repeats) {
  std::sort(repeats->begin(), repeats->end(),
            [](const Repeat& a, const Repeat& b) { return a.second < b.second; });
}

}  // namespace

std::vector<Repeat> FindRepeats(const KeyStore& keys, const std::vector<uint32_t>& order) {
  std::vector<Repeat> repeats;
  const uint16_t n = keys.key_length();
  for (size_t i = 1; i < order.size(); i++) {
    const uint8_t* key = keys.key(order[i]);
    if (std::memcmp(key, keys.key(order[i - 1]), n) != 0) continue;
    // Ties are in record order: the first two of a run are its lowest record numbers.
    if (i >= 2 && std::memcmp(key, keys.key(order[i - 2]), n) == 0) continue;
    repeats.push_back({std::string(reinterpret_cast<const char*>(key), n), keys.recno(order[i - 1]),
                       keys.recno(order[i])});
  }
  BySecondRecord(&repeats);
  return repeats;
}

std::vector<Repeat> FindRepeats(std::span<const ShortKey> keys, uint16_t key_length) {
  std::vector<Repeat> repeats;
  for (size_t i = 1; i < keys.size(); i++) {
    const uint64_t value = keys[i].value();
    if (value != keys[i - 1].value()) continue;
    if (i >= 2 && value == keys[i - 2].value()) continue;
    uint8_t bytes[8];
    PutU64BE(bytes, value);
    // The key text is the first key_length bytes of the value written big-endian.
    repeats.push_back({std::string(reinterpret_cast<const char*>(bytes), key_length),
                       keys[i - 1].recno, keys[i].recno});
  }
  BySecondRecord(&repeats);
  return repeats;
}

}  // namespace cdx
}  // namespace importador
