#include "bridge/KQDataQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace zenvo {

bool CKQDataQueue::InsertData(std::uint16_t identifier, const void* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint16_t>::max()) return false;
  if (size > 0 && data == nullptr) return false;
  const std::size_t needed = sizeof(tagDataHead) + size;

  // Not wrapped: the records lie in [read, insert) and the next one goes after them, or at the
  // start of the buffer once the tail is too short. Wrapped: the older lap lies in
  // [read, lapEnd), the newer in [0, insert), and the next one must end before `read`.
  const bool wrapped = m_insertPos != m_lapEnd;
  std::size_t position;
  if (!wrapped && m_insertPos + needed <= m_buffer.size()) {
    position = m_insertPos;
  } else if (!wrapped && m_packetCount > 0 && needed <= m_readPos) {
    position = 0;  // the older lap keeps ending at m_lapEnd
  } else if (wrapped && m_insertPos + needed <= m_readPos) {
    position = m_insertPos;
  } else {
    if (!GrowBuffer(needed)) return false;
    position = m_insertPos;
  }

  const bool extendsLap = position == m_lapEnd && m_insertPos == m_lapEnd;
  const tagDataHead head{static_cast<std::uint16_t>(size), identifier};
  std::memcpy(m_buffer.data() + position, &head, sizeof head);
  if (size > 0) std::memcpy(m_buffer.data() + position + sizeof head, data, size);
  m_insertPos = position + needed;
  if (extendsLap) m_lapEnd = m_insertPos;
  m_dataSize += needed;
  ++m_packetCount;
  return true;
}

bool CKQDataQueue::DistillData(tagDataHead& head, void* buffer, std::size_t capacity) {
  if (m_packetCount == 0) return false;
  std::memcpy(&head, m_buffer.data() + m_readPos, sizeof head);
  const std::size_t total = sizeof head + head.wDataSize;
  if (head.wDataSize <= capacity && (buffer != nullptr || head.wDataSize == 0)) {
    if (head.wDataSize > 0) std::memcpy(buffer, m_buffer.data() + m_readPos + sizeof head, head.wDataSize);
  } else {
    head.wDataSize = 0;  // the data does not fit: it is dropped with its record
  }
  const bool wrapped = m_insertPos != m_lapEnd;
  m_readPos += total;
  m_dataSize -= total;
  --m_packetCount;
  if (m_packetCount == 0) {
    m_readPos = m_insertPos = m_lapEnd = 0;
  } else if (wrapped && m_readPos == m_lapEnd) {
    // The older lap is used up: the newer one becomes the only one.
    m_readPos = 0;
    m_lapEnd = m_insertPos;
  }
  return true;
}

void CKQDataQueue::RemoveData(bool freeBuffer) {
  m_readPos = m_insertPos = m_lapEnd = 0;
  m_dataSize = 0;
  m_packetCount = 0;
  if (freeBuffer) std::vector<std::uint8_t>().swap(m_buffer);
}

bool CKQDataQueue::GrowBuffer(std::size_t needed) {
  const std::size_t oldSize = m_buffer.size();
  const std::size_t newSize = oldSize + std::max(needed * 10, oldSize / 2);
  std::vector<std::uint8_t> grown;
  try {
    grown.resize(newSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t filled = 0;
  if (m_packetCount > 0) {
    if (m_insertPos != m_lapEnd) {
      filled = m_lapEnd - m_readPos;
      std::memcpy(grown.data(), m_buffer.data() + m_readPos, filled);
      std::memcpy(grown.data() + filled, m_buffer.data(), m_insertPos);
      filled += m_insertPos;
    } else {
      filled = m_insertPos - m_readPos;
      std::memcpy(grown.data(), m_buffer.data() + m_readPos, filled);
    }
  }
  m_buffer.swap(grown);
  m_readPos = 0;
  m_insertPos = m_lapEnd = filled;
  return true;
}

}  // namespace zenvo
