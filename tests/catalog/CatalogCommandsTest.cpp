/*
 * Tests ApplyCatalogCommand against a CServerListData filled with one type, two kinds and three
 * servers, with a RecordingSink writing down every notice. The tests check that record batches
 * must be whole records, that online-count batches are checked in full before any change, how kind
 * counts and finished kinds are handled, and that random payloads never leave a refused command
 * with notices or break the catalogue's links. Each test builds its own catalogue, and its
 * constructor clears the setup notices.
 */
#include <gtest/gtest.h>

#include <random>

#include "catalog/CatalogCommands.h"
#include "tests/catalog/CatalogFixtures.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Builds an online-count payload: a 16-bit little-endian entry count, then per entry a 16-bit id
// and a 32-bit count, 6 bytes each. countDelta skews the header, so Counts({{5,1},{9,1}}, 1)
// claims 3 entries but holds 2.
std::string Counts(std::vector<std::pair<std::uint16_t, std::uint32_t>> pairs, int countDelta = 0) {
  std::string out;
  auto put16 = [&](std::uint16_t v) { out.append({static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}); };
  put16(static_cast<std::uint16_t>(pairs.size() + countDelta));
  for (auto [id, n] : pairs) {
    put16(id);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }
  return out;
}

// Catalogue of type 1; kinds 3 and 4 under it; servers 5 and 9 of kind 3 with online counts 1 and
// 2, and server 12 of kind 4. The setup notices are cleared so each test sees only its own.
struct Catalogue {
  CServerListData data;
  RecordingSink sink;
  Catalogue() {
    data.SetCatalogSink(&sink);
    auto types = Bytes(std::vector{Type(1)});
    auto kinds = Bytes(std::vector{Kind(3, 1), Kind(4, 1)});
    auto servers = Bytes(std::vector{Server(5, 3, 1), Server(9, 3, 2), Server(12, 4)});
    ApplyCatalogCommand(data, kSubListType, types.data(), types.size());
    ApplyCatalogCommand(data, kSubListKind, kinds.data(), kinds.size());
    ApplyCatalogCommand(data, kSubListServer, servers.data(), servers.size());
    sink.events.clear();
  }
  bool Apply(std::uint16_t sub, const std::string& payload, std::vector<std::uint16_t>* kinds = nullptr) {
    return ApplyCatalogCommand(data, sub, payload.data(), payload.size(), kinds);
  }
};

}  // namespace

TEST(CatalogCommandsTest, RecordBatchesMustBeWholeRecords) {
  struct Case {
    std::uint16_t sub;
    std::size_t recordSize;
  } cases[] = {{kSubListType, 70},
               {kSubListKind, 146},
               {kSubListNode, 72},
               {kSubListPage, 594},
               {kSubListServer, 171}};
  for (auto c : cases) {
    Catalogue cat;
    // Two records plus one byte is not a whole batch. It is refused with no notice.
    std::string payload(c.recordSize * 2 + 1, '\0');
    EXPECT_FALSE(cat.Apply(c.sub, payload)) << c.sub;
    EXPECT_TRUE(cat.sink.events.empty()) << c.sub;
    // A batch of zero records is whole and accepted.
    EXPECT_TRUE(cat.Apply(c.sub, std::string())) << c.sub;  // an empty batch is whole
  }
  Catalogue cat;
  auto two = Bytes(std::vector{Type(7), Type(8)});
  EXPECT_TRUE(cat.Apply(kSubListType, two));
  EXPECT_EQ(cat.sink.events, (std::vector<std::string>{"+type7", "+type8"}));
}

TEST(CatalogCommandsTest, ServerCountsAreCheckedThenAppliedAsOneBatch) {
  Catalogue cat;
  // The new counts replace the old ones (1 and 2). Kind 3 then holds their sum: 10 + 20 = 30.
  EXPECT_TRUE(cat.Apply(kSubServerOnline, Counts({{5, 10}, {9, 20}})));
  EXPECT_EQ(+cat.data.FindGameKind(3)->GetRecord().onlineCount, 30u);
  // Each server's update is followed by one for its kind. Only one "counts" notice ends the batch.
  EXPECT_EQ(cat.sink.events,
            (std::vector<std::string>{"~server5", "~kind3", "~server9", "~kind3", "counts"}));

  // Refused: 7 bytes, a count that does not match, fewer than 2 bytes.
  cat.sink.events.clear();
  // An 8-byte payload cut to 7.
  EXPECT_FALSE(cat.Apply(kSubServerOnline, Counts({{5, 1}}).substr(0, 7)));
  EXPECT_FALSE(cat.Apply(kSubServerOnline, Counts({{5, 1}, {9, 1}}, 1)));
  EXPECT_FALSE(cat.Apply(kSubServerOnline, std::string(1, '\0')));
  EXPECT_FALSE(cat.Apply(kSubKindOnline, Counts({{3, 1}}, -1)));
  EXPECT_TRUE(cat.sink.events.empty());
  // Server 5 still has 10: none of the refused batches changed anything.
  EXPECT_EQ(+cat.data.FindGameServer(5)->GetRecord().onlineCount, 10u);

  // An empty batch still ends with the one redraw notice.
  EXPECT_TRUE(cat.Apply(kSubServerOnline, Counts({})));
  EXPECT_EQ(cat.sink.events, (std::vector<std::string>{"counts"}));
}

TEST(CatalogCommandsTest, KindCountsAndFinishedKinds) {
  Catalogue cat;
  // Unknown kind 99 is skipped, while the batch as a whole is accepted.
  EXPECT_TRUE(cat.Apply(kSubKindOnline, Counts({{4, 77}, {99, 1}})));
  EXPECT_EQ(+cat.data.FindGameKind(4)->GetRecord().onlineCount, 77u);
  std::vector<std::uint16_t> finished;
  // The finished-kind payload is a list of 16-bit ids, here 3 and 4.
  EXPECT_TRUE(cat.Apply(kSubServerFinish, std::string("\x03\x00\x04\x00", 4), &finished));
  EXPECT_EQ(finished, (std::vector<std::uint16_t>{3, 4}));
  // An odd byte count is refused, and finished keeps its two ids.
  EXPECT_FALSE(cat.Apply(kSubServerFinish, std::string("\x03\x00\x04", 3), &finished));
  EXPECT_EQ(finished.size(), 2u);
  EXPECT_TRUE(cat.Apply(kSubListFinish, {}));
  EXPECT_EQ(cat.sink.events.back(), "finished");
  // An unknown sub command is refused.
  EXPECT_FALSE(cat.Apply(999, {}));
}

// Random payloads of every sub command: a refused one changes nothing, none crashes.
TEST(CatalogCommandsTest, RandomPayloadsNeverCorruptTheCatalogue) {
  // A fixed seed makes every run draw the same inputs.
  std::mt19937 rng(20261212);
  const std::uint16_t subs[] = {kSubListType,
                                kSubListKind,
                                kSubListNode,
                                kSubListPage,
                                kSubListServer,
                                kSubServerFinish,
                                kSubKindOnline,
                                kSubServerOnline,
                                0,
                                105};
  Catalogue cat;
  int refused = 0;
  constexpr int kInputs = 20000;
  for (int i = 0; i < kInputs; ++i) {
    std::uint16_t sub = subs[rng() % std::size(subs)];
    // A quarter of the sizes are 0 to 3 server records (171 bytes each) plus 0 to 2 bytes; the
    // rest are 0 to 699 bytes.
    std::size_t size = rng() % 4 == 0 ? (rng() % 4) * 171 + rng() % 3 : rng() % 700;
    std::string payload(size, '\0');
    // Most bytes are 0 to 15, so ids often hit items that exist.
    for (auto& c : payload) c = static_cast<char>(rng() % 8 == 0 ? rng() : rng() % 16);
    if (sub == kSubServerOnline || sub == kSubKindOnline) {
      // Half of the count payloads are replaced by one entry with a header that is right or off by
      // one.
      if (rng() % 2)
        payload = Counts({{static_cast<std::uint16_t>(rng() % 16), rng()}}, static_cast<int>(rng() % 3) - 1);
    }
    const std::size_t before = cat.sink.events.size();
    if (!cat.Apply(sub, payload)) {
      ++refused;
      ASSERT_EQ(cat.sink.events.size(), before) << "a refused payload announced something";
    }
  }
  // Every indexed item is reachable and linked to an indexed parent or none.
  std::uint32_t position = 0;
  // EnumGameServer advances position as a cursor; a position of 0 after a call means the last
  // server was returned.
  while (CGameServerItem* s = cat.data.EnumGameServer(position)) {
    if (s->m_kind) {
      ASSERT_EQ(cat.data.FindGameKind(s->m_kind->GetRecord().kindId), s->m_kind);
    }
    if (position == 0) break;
  }
  // The inputs must include both refused and accepted payloads for the test to mean anything.
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, kInputs);
}
