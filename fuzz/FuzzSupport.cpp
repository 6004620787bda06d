/*
 * Require aborts the process with a message on a failed check, which libFuzzer records as a
 * finding. ByteReader hands out the input front to back, reading zeros past the end.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace zenvo::fuzz {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

std::uint8_t ByteReader::U8() { return m_at < m_size ? m_data[m_at++] : 0; }

std::uint16_t ByteReader::U16() {
  const std::uint16_t low = U8();
  // Low byte first: bytes 0x34 then 0x12 give 0x1234.
  return static_cast<std::uint16_t>(low | (U8() << 8));
}

std::size_t ByteReader::Skip(std::size_t n) {
  const std::size_t taken = n < Left() ? n : Left();
  m_at += taken;
  return taken;
}

}  // namespace zenvo::fuzz
