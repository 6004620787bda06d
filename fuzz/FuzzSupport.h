// What every fuzz target shares: a check that aborts with a message, so libFuzzer records the
// input as a finding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zenvo::fuzz {

// Aborts with `what` on standard error when `condition` is false.
void Require(bool condition, const char* what);

// Reads the fuzzer's bytes from the front, giving zeros once they run out.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t U8();
  std::uint16_t U16();
  std::size_t Left() const { return m_size - m_at; }
  const std::uint8_t* Here() const { return m_data + m_at; }
  // Takes up to `n` bytes; returns how many were taken.
  std::size_t Skip(std::size_t n);

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

}  // namespace zenvo::fuzz
