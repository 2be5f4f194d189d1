// Little-endian fields of a file a test builds or damages by hand, held in
// a std::string of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lebytes {

inline uint32_t Le32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline void PutLe16(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 2; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
inline void PutLe32(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
inline void PutLe64(std::string& b, std::size_t at, uint64_t v) {
  PutLe32(b, at, static_cast<uint32_t>(v));
  PutLe32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace lebytes
