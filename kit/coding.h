// Byte order: the one place where integers are read from and written to file bytes. The
// table formats store little-endian integers, and a few big-endian ones in the index (key
// record numbers and the header's counter).
#ifndef IMPORTADOR_KIT_CODING_H_
#define IMPORTADOR_KIT_CODING_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace importador {

inline uint16_t GetU16(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t GetU32BE(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint16_t GetU16BE(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
// A little-endian unsigned integer of `size` bytes (1 to 8).
inline uint64_t GetUintLE(const void* at, int size) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
// Eight bytes in one load: these run for every key of an index.
inline uint64_t GetU64BE(const void* at) {
  uint64_t v;
  std::memcpy(&v, at, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
inline void PutU16(void* at, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(void* at, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The low `size` bytes (1 to 8) of `v`, little-endian.
inline void PutUintLE(void* at, uint64_t v, int size) {
  uint8_t* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// All eight bytes of `v` in one store, little-endian or big-endian.
inline void PutU64LE(void* at, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(at, &v, 8);
}
inline void PutU64BE(void* at, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(at, &v, 8);
}
inline void PutU16BE(void* at, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutU32BE(void* at, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace importador

#endif  // IMPORTADOR_KIT_CODING_H_
