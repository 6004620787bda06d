// The receive queue: first in, first out across the ring's wrap, the growth rule, and records
// too large for the caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/KQDataQueue.h"

using namespace zenvo;

namespace {

// A 10-byte record numbered `n` (14 bytes with its head).
std::string Record(int n) {
  std::string text = "record-" + std::to_string(1000 + n);
  text.resize(10, '.');
  return text;
}

bool Insert(CKQDataQueue& queue, const std::string& data, std::uint16_t id = 7) {
  return queue.InsertData(id, data.data(), data.size());
}

// Takes the oldest record; "" with head id 0 when empty.
std::string Take(CKQDataQueue& queue, std::uint16_t* id = nullptr, std::size_t capacity = 256) {
  std::vector<char> buffer(capacity + 1, '\0');
  tagDataHead head{};
  if (!queue.DistillData(head, buffer.data(), capacity)) return "<empty>";
  if (id != nullptr) *id = head.wIdentifier;
  return std::string(buffer.data(), head.wDataSize);
}

}  // namespace

TEST(KQDataQueueTest, RecordsComeOutInOrderWithTheirIdentifiers) {
  CKQDataQueue queue;
  EXPECT_EQ(Take(queue), "<empty>");
  ASSERT_TRUE(Insert(queue, "alpha", 1));
  ASSERT_TRUE(queue.InsertData(2, nullptr, 0));
  ASSERT_TRUE(Insert(queue, std::string(300, 'z'), 3));
  EXPECT_EQ(queue.GetPacketCount(), 3u);
  EXPECT_EQ(queue.GetDataSize(), 4 + 5 + 4 + 4 + 300u);

  std::uint16_t id = 0;
  EXPECT_EQ(Take(queue, &id), "alpha");
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Take(queue, &id), "");
  EXPECT_EQ(id, 2);
  EXPECT_EQ(Take(queue, &id, 300), std::string(300, 'z'));
  EXPECT_EQ(id, 3);
  EXPECT_EQ(Take(queue), "<empty>");
  EXPECT_EQ(queue.GetDataSize(), 0u);
  EXPECT_EQ(queue.GetPacketCount(), 0u);
}

TEST(KQDataQueueTest, GrowsByTenTimesTheNeedOrHalfItsSize) {
  CKQDataQueue queue;
  ASSERT_TRUE(Insert(queue, Record(0)));
  EXPECT_EQ(queue.GetBufferSize(), 140u);  // 0 + max(10 × 14, 0)
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(Insert(queue, Record(i)));
  EXPECT_EQ(queue.GetBufferSize(), 140u);  // ten records fill it exactly
  ASSERT_TRUE(Insert(queue, Record(10)));
  EXPECT_EQ(queue.GetBufferSize(), 280u);  // 140 + max(140, 70)

  // A large buffer grows by half of itself when that is more than ten times the need.
  CKQDataQueue large;
  ASSERT_TRUE(Insert(large, std::string(5000, 'a')));
  EXPECT_EQ(large.GetBufferSize(), 50040u);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Insert(large, std::string(5000, 'b')));
  ASSERT_TRUE(Insert(large, std::string(4000, 'c')));  // 49,040 of 50,040 held
  EXPECT_EQ(large.GetBufferSize(), 50040u);
  ASSERT_TRUE(Insert(large, std::string(1000, 'd')));  // 1,004 more do not fit
  EXPECT_EQ(large.GetBufferSize(), 50040u + 25020u);   // max(10 × 1,004, 50,040 / 2)
  EXPECT_EQ(large.GetPacketCount(), 11u);
  EXPECT_EQ(Take(large, nullptr, 5000), std::string(5000, 'a'));
}

TEST(KQDataQueueTest, WrapsAroundBeforeGrowingAndKeepsTheOrder) {
  CKQDataQueue queue;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Insert(queue, Record(i)));
  ASSERT_EQ(queue.GetBufferSize(), 140u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Take(queue), Record(i));

  // The tail is full; the three records' room at the front takes the next three.
  for (int i = 10; i < 13; ++i) ASSERT_TRUE(Insert(queue, Record(i)));
  EXPECT_EQ(queue.GetBufferSize(), 140u);
  EXPECT_EQ(queue.GetPacketCount(), 10u);

  // No room left anywhere: the ring grows and lays the records out in order again.
  ASSERT_TRUE(Insert(queue, Record(13)));
  EXPECT_EQ(queue.GetBufferSize(), 280u);
  for (int i = 3; i < 14; ++i) EXPECT_EQ(Take(queue), Record(i)) << i;
  EXPECT_EQ(Take(queue), "<empty>");

  // Taking across the wrap point: the older lap is used up, then the newer one.
  CKQDataQueue ring;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Insert(ring, Record(i)));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Take(ring), Record(i));
  for (int i = 10; i < 14; ++i) ASSERT_TRUE(Insert(ring, Record(i)));  // wrapped: 56 of 70 bytes
  for (int i = 5; i < 12; ++i) EXPECT_EQ(Take(ring), Record(i)) << i;
  for (int i = 14; i < 19; ++i) ASSERT_TRUE(Insert(ring, Record(i)));
  EXPECT_EQ(ring.GetBufferSize(), 140u);
  for (int i = 12; i < 19; ++i) EXPECT_EQ(Take(ring), Record(i)) << i;
  EXPECT_EQ(ring.GetDataSize(), 0u);
}

TEST(KQDataQueueTest, ARecordTooLargeForTheCallersBufferIsDropped) {
  CKQDataQueue queue;
  ASSERT_TRUE(Insert(queue, std::string(100, 'x'), 5));
  ASSERT_TRUE(Insert(queue, "next", 6));
  std::uint16_t id = 0;
  EXPECT_EQ(Take(queue, &id, 99), "");  // the head comes back with length 0
  EXPECT_EQ(id, 5);
  EXPECT_EQ(Take(queue, &id, 99), "next");
  EXPECT_EQ(id, 6);
  EXPECT_EQ(queue.GetPacketCount(), 0u);
}

TEST(KQDataQueueTest, RefusesWhatDoesNotFitARecordAndClearsWithOrWithoutItsBuffer) {
  CKQDataQueue queue;
  std::string huge(0x10000, 'h');
  EXPECT_FALSE(queue.InsertData(1, huge.data(), huge.size()));
  EXPECT_FALSE(queue.InsertData(1, nullptr, 4));
  EXPECT_EQ(queue.GetPacketCount(), 0u);
  ASSERT_TRUE(queue.InsertData(1, huge.data(), 0xFFFF));

  ASSERT_TRUE(Insert(queue, "a"));
  queue.RemoveData(false);
  EXPECT_EQ(queue.GetPacketCount(), 0u);
  EXPECT_EQ(queue.GetDataSize(), 0u);
  EXPECT_EQ(queue.GetBufferSize(), 655390u);
  EXPECT_EQ(Take(queue), "<empty>");
  ASSERT_TRUE(Insert(queue, "after"));
  EXPECT_EQ(Take(queue), "after");
  queue.RemoveData(true);
  EXPECT_EQ(queue.GetBufferSize(), 0u);
}
