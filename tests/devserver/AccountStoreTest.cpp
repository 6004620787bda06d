// The account database: seeding, persistence across reopening, unique names, balances that
// never go below zero or overflow, secrets kept only as digests, and transfers of two stores
// on one file at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <thread>

#include "devserver/AccountStore.h"
#include "platform/TextCodec.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::devserver;

namespace {

// Two seeded accounts whose numbers the tests below rely on. alice1 has score 1000, insureScore
// 500, gold 20 and no safe-box password. bobbob has score 100, an empty safe box and his own
// safe-box password.
LoginWorld StoreWorld() {
  LoginWorld w;
  w.accounts.push_back({.account = "alice1",
                        .password = "Clear-Alice-Password",
                        .userId = 7,
                        .gameId = 5001,
                        .nickname = "爱丽丝",
                        .score = 1000,
                        .insureScore = 500,
                        .signedIn = "2026-01-02",
                        .gold = 20});
  w.accounts.push_back({.account = "bobbob",
                        .password = "Clear-Bob-Password",
                        .userId = 8,
                        .gameId = 5002,
                        .nickname = "鲍勃鲍勃",
                        .score = 100,
                        .safePassword = "Bob-Safe-Box"});
  return w;
}

// Deletes the database and its -wal and -shm side files so each test starts from an empty file.
// std::filesystem::remove just returns false when a file is not there.
std::string FreshFile(const std::string& name) {
  const std::string path = test::ScratchDirectory() + "/" + name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return path;
}

// The open error is reported through EXPECT rather than ASSERT, so the possibly null store is
// returned and each caller asserts on it itself.
std::unique_ptr<AccountStore> OpenFile(const std::string& path, const LoginWorld& world) {
  std::string error;
  auto store = AccountStore::Open(path, world, error);
  EXPECT_TRUE(store) << error;
  return store;
}

// Every byte of the database and its log.
std::string FileBytes(const std::string& path) {
  std::string all;
  // The log is read as well as the main file, because written rows may still sit in the -wal file.
  // A missing log opens a failed stream and appends nothing.
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(path + suffix, std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

}  // namespace

TEST(AccountStoreTest, SeedsFromTheWorldWithDigestsOnly) {
  const std::string path = FreshFile("seed.db");
  auto store = OpenFile(path, StoreWorld());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->AccountCount(), 2u);
  const auto alice = store->CheckLogon("alice1", AccountStore::DigestOf("Clear-Alice-Password"));
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->userId, 7u);
  EXPECT_EQ(alice->gold, 20);
  EXPECT_EQ(alice->signedIn, "2026-01-02");
  // The record returned by a logon carries no clear password.
  EXPECT_TRUE(alice->password.empty());
  EXPECT_FALSE(store->CheckLogon("alice1", AccountStore::DigestOf("Clear-Bob-Password")));
  EXPECT_FALSE(store->CheckLogon("nobody", AccountStore::DigestOf("")));
  // The safe-box password: the world's own, else the logon password.
  EXPECT_EQ(store->Withdraw(8, 0 + 1, AccountStore::DigestOf("Clear-Bob-Password")),
            StoreResult::kWrongPassword);
  // Bob's safe box starts at 0, so the refusal above shows the password is checked before the
  // amount. This deposit moves 10 of his 100 beans into the box so the withdrawal of 1 can be
  // paid.
  EXPECT_EQ(store->Deposit(8, 10), StoreResult::kOk);
  EXPECT_EQ(store->Withdraw(8, 1, AccountStore::DigestOf("Bob-Safe-Box")), StoreResult::kOk);
  // Alice has no safe-box password of her own, so her logon digest opens her box.
  EXPECT_EQ(store->Withdraw(7, 1, AccountStore::DigestOf("Clear-Alice-Password")), StoreResult::kOk);

  // Questions and answers are UTF-16. The clear answer must not reach the file (checked below).
  SecurityAnswers security{{u"您母亲的姓名是", u"您的出生地是", u"您的小学校名是"},
                           {u"Secret-Answer-One", u"杭州", u"实验小学"}};
  ASSERT_EQ(store->SetSecurity(7, AccountStore::DigestOf("Clear-Alice-Password"), security, "1234", "a@b.c"),
            StoreResult::kOk);
  // Closing the store before reading the bytes makes its writes reach the files.
  store.reset();
  const std::string bytes = FileBytes(path);
  EXPECT_EQ(bytes.find("Clear-Alice-Password"), std::string::npos);
  EXPECT_EQ(bytes.find("Bob-Safe-Box"), std::string::npos);
  EXPECT_EQ(bytes.find("Secret-Answer-One"), std::string::npos);
  // The digest is UTF-16 and is searched for as UTF-8. Finding it proves the bytes read are the
  // stored rows, so the absence checks above are not empty passes.
  EXPECT_NE(bytes.find(platform::Utf16ToUtf8(AccountStore::DigestOf("Clear-Alice-Password"))),
            std::string::npos);
}

TEST(AccountStoreTest, ChangesSurviveReopeningAndTheWorldSeedsOnlyOnce) {
  const std::string path = FreshFile("reopen.db");
  {
    auto store = OpenFile(path, StoreWorld());
    // Deposit of 250: score goes from 1000 to 750 and insureScore from 500 to 750, as checked
    // after reopening.
    ASSERT_EQ(store->Deposit(7, 250), StoreResult::kOk);
    ASSERT_EQ(store->ChangePassword(7, AccountStore::DigestOf("Clear-Alice-Password"),
                                    AccountStore::DigestOf("new")),
              StoreResult::kOk);
    std::uint32_t id = 0;
    ASSERT_EQ(
        store->Register(
            {.account = "carol1", .nickname = "卡罗尔卡罗尔", .passwordDigest = AccountStore::DigestOf("c")},
            id),
        StoreResult::kOk);
    // The first account registered in a fresh database gets kFirstUserId; gameId likewise starts
    // at kFirstGameId.
    EXPECT_EQ(id, AccountStore::kFirstUserId);
  }
  LoginWorld other = StoreWorld();
  other.accounts[0].score = 1;  // an edited world does not overwrite the database
  auto store = OpenFile(path, other);
  ASSERT_TRUE(store);
  // Three means the two seeded accounts plus carol1. The edited world added nothing and changed
  // nothing.
  EXPECT_EQ(store->AccountCount(), 3u);
  EXPECT_EQ(store->AmountsOf(7)->score, 750);
  EXPECT_EQ(store->AmountsOf(7)->insureScore, 750);
  EXPECT_TRUE(store->CheckLogon("alice1", AccountStore::DigestOf("new")));
  EXPECT_FALSE(store->CheckLogon("alice1", AccountStore::DigestOf("Clear-Alice-Password")));
  const auto carol = store->FindAccount("carol1");
  ASSERT_TRUE(carol);
  EXPECT_EQ(carol->gameId, AccountStore::kFirstGameId);
}

TEST(AccountStoreTest, NamesAreUnique) {
  LoginWorld twice = StoreWorld();
  twice.accounts[1].nickname = twice.accounts[0].nickname;
  std::string error;
  // ValidateWorld rejects the world before any store is made and names the duplicated nickname in
  // the error text.
  EXPECT_FALSE(ValidateWorld(twice, error));
  EXPECT_EQ(error, "nickname \"爱丽丝\" appears twice");

  auto store = AccountStore::InMemory(StoreWorld());
  std::uint32_t id = 0;
  const auto digest = AccountStore::DigestOf("pw");
  EXPECT_EQ(store->Register({.account = "alice1", .nickname = "别的名字", .passwordDigest = digest}, id),
            StoreResult::kAccountTaken);
  EXPECT_EQ(store->Register({.account = "alice2", .nickname = "爱丽丝", .passwordDigest = digest}, id),
            StoreResult::kNicknameTaken);
  EXPECT_EQ(store->ChangeProfile(8, AccountStore::DigestOf("Clear-Bob-Password"), {.nickname = "爱丽丝"}),
            StoreResult::kNicknameTaken);
  // Every refused call above left the store unchanged: still two accounts, and Bob keeps his own
  // nickname.
  EXPECT_EQ(store->AccountCount(), 2u);
  EXPECT_EQ(store->FindUser(8)->nickname, "鲍勃鲍勃");
}

TEST(AccountStoreTest, BalancesNeverGoBelowZeroNorOverflow) {
  auto store = AccountStore::InMemory(StoreWorld());
  const auto alice = AccountStore::DigestOf("Clear-Alice-Password");
  struct Case {
    const char* name;
    std::function<StoreResult()> run;
    StoreResult expected;
  };
  // Each case lies just beyond a limit of alice's: 1001 exceeds score 1000, 501 exceeds
  // insureScore 500, and 21 exceeds gold 20. User 99 does not exist. The huge exchange amount must
  // still come back as kNotEnough.
  const Case cases[] = {
      {"deposit above the beans", [&] { return store->Deposit(7, 1001); }, StoreResult::kNotEnough},
      {"zero deposit", [&] { return store->Deposit(7, 0); }, StoreResult::kBadAmount},
      {"negative withdrawal", [&] { return store->Withdraw(7, -1, alice); }, StoreResult::kBadAmount},
      {"withdrawal above the safe box", [&] { return store->Withdraw(7, 501, alice); },
       StoreResult::kNotEnough},
      {"transfer above the safe box", [&] { return store->Transfer(7, alice, 8, 501); },
       StoreResult::kNotEnough},
      {"transfer to nobody", [&] { return store->Transfer(7, alice, 99, 1); }, StoreResult::kNoTarget},
      {"exchange above the gold", [&] { return store->Exchange(7, 21); }, StoreResult::kNotEnough},
      {"exchange of far more gold than there is",
       [&] { return store->Exchange(7, std::numeric_limits<std::int64_t>::max() / 50); },
       StoreResult::kNotEnough},
  };
  // After every refused call both accounts keep their seeded amounts; alice's panelScore equals
  // her gold of 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
    const Amounts a = *store->AmountsOf(7);
    EXPECT_EQ(a.score, 1000);
    EXPECT_EQ(a.insureScore, 500);
    EXPECT_EQ(a.panelScore, 20);
    EXPECT_EQ(store->AmountsOf(8)->score, 100);
  }
  // A receiving balance at the top refuses more.
  LoginWorld rich = StoreWorld();
  // With Bob's score at max − 5, a transfer of 6 would pass the int64 maximum, while 5 reaches it
  // exactly.
  rich.accounts[1].score = std::numeric_limits<std::int64_t>::max() - 5;
  auto richStore = AccountStore::InMemory(rich);
  EXPECT_EQ(richStore->Transfer(7, alice, 8, 6), StoreResult::kOverflow);
  // The refused transfer took nothing from alice's safe box.
  EXPECT_EQ(richStore->AmountsOf(7)->insureScore, 500);
  EXPECT_EQ(richStore->Transfer(7, alice, 8, 5), StoreResult::kOk);
  EXPECT_EQ(richStore->AmountsOf(8)->score, std::numeric_limits<std::int64_t>::max());
}

TEST(AccountStoreTest, TwoStoresOnOneFileNeverSpendTheSameBeansTwice) {
  const std::string path = FreshFile("shared.db");
  // This first open seeds the file and then drops the store. Later opens pass an empty world
  // because the file already has its accounts.
  OpenFile(path, StoreWorld());
  const auto alice = AccountStore::DigestOf("Clear-Alice-Password");
  const auto bob = AccountStore::DigestOf("Bob-Safe-Box");
  // Each thread has its own connection and moves beans out of a safe box 25 times, topping up
  // the receiver's safe box from its beans after each; a transfer the box cannot pay is refused.
  std::atomic<int> accepted{0}, failed{0};
  // Each thread opens its own store on the shared file, so the threads meet only through the
  // database.
  auto run = [&](std::uint32_t from, std::u16string digest, std::uint32_t to) {
    auto store = OpenFile(path, {});
    if (!store) return;
    for (int i = 0; i < 25; ++i) {
      const StoreResult r = store->Transfer(from, digest, to, 50);
      if (r == StoreResult::kOk) ++accepted;
      if (r == StoreResult::kFailed) ++failed;
      // The deposit result is ignored. It moves 10 of the receiver's beans into its safe box, so
      // transfers back have something to draw on.
      store->Deposit(to, 10);
    }
  };
  // Two threads move beans from alice to Bob and one moves them from Bob to alice: 75 transfers of
  // 50 in all.
  std::thread a(run, 7, alice, 8), b(run, 7, alice, 8), c(run, 8, bob, 7);
  a.join();
  b.join();
  c.join();
  auto store = OpenFile(path, {});
  const Amounts a7 = *store->AmountsOf(7), a8 = *store->AmountsOf(8);
  // Transfers and deposits only move beans, so score plus insureScore over both accounts must stay
  // 1000 + 500 + 100 + 0 = 1600.
  const std::int64_t total = a7.score + a7.insureScore + a8.score + a8.insureScore;
  std::cout << "75 transfers and 75 deposits from three connections: " << accepted
            << " transfers accepted; beans " << total << " (were 1600)" << std::endl;
  // kNotEnough refusals are expected under contention, but any kFailed, such as a write lost to
  // the other connections, fails the test.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(total, 1600);
  EXPECT_GE(a7.insureScore, 0);
  EXPECT_GE(a8.insureScore, 0);
  EXPECT_GE(a7.score, 0);
  EXPECT_GE(a8.score, 0);
}
