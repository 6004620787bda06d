// The channel window's receive queue: a run of inserts, takes and clears decided by the bytes,
// checked against a plain first-in first-out list.
#include <deque>
#include <vector>

#include "bridge/KQDataQueue.h"
#include "fuzz/FuzzSupport.h"

using namespace zenvo;
using zenvo::fuzz::ByteReader;
using zenvo::fuzz::Require;

namespace {

struct Held {
  std::uint16_t identifier;
  std::vector<std::uint8_t> data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CKQDataQueue queue;
  std::deque<Held> model;
  std::size_t modelBytes = 0;
  ByteReader reader(data, size);
  while (reader.Left() > 0) {
    const std::uint8_t op = reader.U8();
    if (op < 0xA0) {
      // Insert: identifier, then a record of up to 1,023 bytes taken from the input.
      const std::uint16_t identifier = reader.U16();
      const std::size_t wanted = ((op & 0x03) << 8) | reader.U8();
      const std::uint8_t* bytes = reader.Here();
      const std::size_t length = reader.Skip(wanted);
      Require(queue.InsertData(identifier, length ? bytes : nullptr, length), "a small record is queued");
      model.push_back({identifier, std::vector<std::uint8_t>(bytes, bytes + length)});
      modelBytes += sizeof(tagDataHead) + length;
    } else if (op < 0xF8) {
      // Take the oldest record into a buffer of a chosen capacity.
      const std::size_t capacity = reader.U16() % 1200;
      std::vector<std::uint8_t> buffer(capacity);
      tagDataHead head{};
      const bool took = queue.DistillData(head, buffer.data(), capacity);
      Require(took == !model.empty(), "a record comes out exactly when one is held");
      if (!took) continue;
      const Held expected = std::move(model.front());
      model.pop_front();
      modelBytes -= sizeof(tagDataHead) + expected.data.size();
      Require(head.wIdentifier == expected.identifier, "records come out in order");
      if (expected.data.size() <= capacity)
        Require(head.wDataSize == expected.data.size() &&
                    std::equal(expected.data.begin(), expected.data.end(), buffer.begin()),
                "the record's data comes out whole");
      else
        Require(head.wDataSize == 0, "a record too large for the buffer is dropped");
    } else {
      queue.RemoveData(op & 1);
      model.clear();
      modelBytes = 0;
    }
    Require(queue.GetPacketCount() == model.size(), "packet count");
    Require(queue.GetDataSize() == modelBytes, "data size");
    Require(queue.GetDataSize() <= queue.GetBufferSize(), "data fits the buffer");
  }
  return 0;
}
