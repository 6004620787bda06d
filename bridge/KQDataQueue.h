// A first-in first-out queue of small records kept in one growable byte buffer used as a ring:
// the channel window queues deferred packets here and takes them out one by one later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zenvo {

#pragma pack(push, 1)
// The head of every record: the length of the data that follows and the record's identifier.
struct tagDataHead {
  std::uint16_t wDataSize;
  std::uint16_t wIdentifier;
};
#pragma pack(pop)
static_assert(sizeof(tagDataHead) == 4);

class CKQDataQueue {
 public:
  CKQDataQueue() = default;
  CKQDataQueue(const CKQDataQueue&) = delete;
  CKQDataQueue& operator=(const CKQDataQueue&) = delete;

  // Appends a record, growing the buffer when it lacks room; false (queue unchanged) when the
  // data does not fit a record or memory runs out.
  bool InsertData(std::uint16_t identifier, const void* data, std::size_t size);
  // Removes the oldest record into `head`; its data is copied to `buffer` only if it fits
  // `capacity`, else the head's size is 0 and the data is dropped. False when empty.
  bool DistillData(tagDataHead& head, void* buffer, std::size_t capacity);
  // Empties the queue; the buffer is kept unless `freeBuffer`.
  void RemoveData(bool freeBuffer);

  std::size_t GetDataSize() const { return m_dataSize; }
  std::size_t GetPacketCount() const { return m_packetCount; }
  std::size_t GetBufferSize() const { return m_buffer.size(); }

 private:
  // Moves the held records to the start of a larger buffer; false when allocation fails.
  bool GrowBuffer(std::size_t needed);

  std::vector<std::uint8_t> m_buffer;
  std::size_t m_insertPos = 0;  // where the next record goes
  std::size_t m_readPos = 0;    // the oldest record
  std::size_t m_lapEnd = 0;     // end of the data of the older lap (== insert pos when not wrapped)
  std::size_t m_dataSize = 0;   // bytes held, heads included
  std::size_t m_packetCount = 0;
};

}  // namespace zenvo
