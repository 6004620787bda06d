// Counts a client's lines and refuses those beyond a number per second (chat and horns of the
// stand-in game server).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zenvo::devserver {

class RateLimiter {
 public:
  explicit RateLimiter(std::size_t perSecond) : m_perSecond(perSecond) {}

  // True when a line at `nowMs` stays within the limit (and counts it), false when it does not.
  bool Allow(std::uint64_t nowMs) {
    while (!m_times.empty() && nowMs - m_times.front() >= 1000) m_times.pop_front();
    if (m_times.size() >= m_perSecond) return false;
    m_times.push_back(nowMs);
    return true;
  }

 private:
  std::size_t m_perSecond;
  std::deque<std::uint64_t> m_times;  // the lines of the last second
};

}  // namespace zenvo::devserver
