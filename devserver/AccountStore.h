// The stand-in login server's accounts in a SQLite database: the one place where an account's
// password digests, amounts, profile, security answers, machine binding, face and daily
// sign-ins live, so that every change survives a restart. A new database is seeded from the
// accounts of the world; the world's clear passwords are digested on the way in and never kept.
//
// The database runs in WAL mode with synchronous=FULL: every committed change is on disk when
// its COMMIT returns, so a server killed at any moment afterwards loses nothing it answered
// for. Every statement is prepared with bound parameters. Each change that reads a balance and
// writes it runs in one BEGIN IMMEDIATE transaction, so two servers (or two requests) sharing
// the file can never spend the same amount twice; amounts never go below zero and a sum that
// would overflow is refused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/LoginWorld.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zenvo::devserver {

// One account as the store keeps it. The inherited world fields hold the account's data
// (`password` stays empty: the store keeps only digests; `signedIn` is the date of the last
// daily sign-in, "YYYY-MM-DD", or empty).
struct StoredAccount : WorldAccount {
  bool machineBound = false;
  std::u16string machineSerial;  // of the bound machine
  std::string fullName, landline, mobile, qq, email, address, profileText;
  std::string documentNumber, securityEmail;
  bool hasSecurityQuestions = false;
  std::uint32_t signedDays = 0;  // consecutive days of the current week of sign-ins (0-7)
};

struct Amounts {
  std::int64_t score = 0;         // beans
  std::int64_t insureScore = 0;   // beans in the safe box
  std::int64_t panelScore = 0;    // gold
  std::int64_t displayScore = 0;  // vouchers
};

enum class StoreResult {
  kOk,
  kNoUser,         // no such user, or the account named does not exist
  kWrongPassword,  // the logon or safe-box password digest does not match
  kBadAmount,      // zero or negative
  kNotEnough,      // more than the balance
  kOverflow,       // the receiving balance would overflow
  kNoTarget,       // transfer target unknown
  kSelfTarget,     // transfer to oneself
  kAccountTaken,
  kNicknameTaken,
  kWrongAnswers,   // the security questions or answers do not match (or none are set)
  kAlreadySigned,  // the daily sign-in was done today
  kMachineLocked,  // the account is bound to another machine
  kNotBound,       // release of a machine binding that does not exist
  kFailed,         // the database refused (full disk, I/O error)
};

struct NewAccount {
  std::string account, nickname;
  std::u16string passwordDigest;
  std::uint8_t gender = 0;
  std::uint16_t faceId = 0;
  std::u16string machineSerial;
};

struct ProfileChange {
  std::uint8_t gender = 0;
  std::optional<std::string> nickname, fullName, landline, mobile, qq, email, address;
};

struct SecurityAnswers {
  std::array<std::u16string, 3> questions, answers;
};

class AccountStore {
 public:
  // Exchange: 1 gold buys this many beans.
  static constexpr std::int64_t kBeansPerGold = 100;
  // The first game id handed to a registered account (then the largest in use + 1).
  static constexpr std::uint32_t kFirstGameId = 800100;
  static constexpr std::uint32_t kFirstUserId = 2001;
  static constexpr int kBusyTimeoutMs = 5000;
  static constexpr std::uint32_t kDaysPerWeek = 7;

  // Opens (creating it if needed) the database at `path`; an empty path keeps it in memory.
  // A database without accounts is seeded from `world`. Null with the reason in `error`.
  static std::unique_ptr<AccountStore> Open(const std::string& path, const LoginWorld& world,
                                            std::string& error);
  // An in-memory store with the accounts of `world` (what a server built without a database
  // file uses); the world must have passed ValidateWorld.
  static std::shared_ptr<AccountStore> InMemory(const LoginWorld& world);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // The digest of a clear password as the client sends it.
  static std::u16string DigestOf(const std::string& password);
  // True for a digest as the client sends one: 32 hexadecimal digits.
  static bool IsPasswordDigest(std::u16string_view text);

  std::optional<StoredAccount> FindAccount(const std::string& account);
  std::optional<StoredAccount> FindUser(std::uint32_t userId);
  std::optional<StoredAccount> FindGameId(std::uint32_t gameId);
  std::optional<StoredAccount> FindNickname(const std::string& nickname);
  bool AccountTaken(const std::string& account);
  bool NicknameTaken(const std::string& nickname);
  // The account when `digest` is its logon password's digest.
  std::optional<StoredAccount> CheckLogon(const std::string& account, std::u16string_view digest);
  std::optional<StoredAccount> CheckUser(std::uint32_t userId, std::u16string_view digest);
  std::optional<Amounts> AmountsOf(std::uint32_t userId);
  std::size_t AccountCount();

  StoreResult Register(const NewAccount& account, std::uint32_t& userId);
  StoreResult Deposit(std::uint32_t userId, std::int64_t amount);
  StoreResult Withdraw(std::uint32_t userId, std::int64_t amount, std::u16string_view safeDigest);
  // From the safe box of `userId` to the beans of `targetUserId`.
  StoreResult Transfer(std::uint32_t userId, std::u16string_view safeDigest, std::uint32_t targetUserId,
                       std::int64_t amount);
  // `gold` gold into gold × kBeansPerGold beans.
  StoreResult Exchange(std::uint32_t userId, std::int64_t gold);
  // A game's score change (a win or a loss in a room); the score never falls below zero.
  StoreResult ApplyGameScore(std::uint32_t userId, std::int64_t change);
  StoreResult ChangePassword(std::uint32_t userId, std::u16string_view oldDigest,
                             std::u16string_view newDigest);
  StoreResult ChangeSafePassword(std::uint32_t userId, std::u16string_view oldDigest,
                                 std::u16string_view newDigest);
  StoreResult ChangeProfile(std::uint32_t userId, std::u16string_view digest, const ProfileChange& change);
  StoreResult SetSecurity(std::uint32_t userId, std::u16string_view digest, const SecurityAnswers& security,
                          const std::string& documentNumber, const std::string& securityEmail);
  // Sets a new logon password when the answers match the account's.
  StoreResult RecoverPassword(const std::string& account, const SecurityAnswers& security,
                              std::u16string_view newDigest);
  // Releases the machine binding when the safe-box password and the answers match.
  StoreResult ReleaseLock(const std::string& account, std::u16string_view safeDigest,
                          const SecurityAnswers& security);
  StoreResult BindMachine(std::uint32_t userId, std::u16string_view safeDigest, bool bind,
                          std::u16string_view machineSerial);
  StoreResult ChangeFace(std::uint32_t userId, std::u16string_view digest, std::uint16_t faceId);
  // The daily sign-in on `today` ("YYYY-MM-DD", yesterday's date in `yesterday`): the day of
  // the week of consecutive sign-ins d gets 1000 × (member order + 1) × d beans (member orders
  // above 8 count as 8). `reward` and `day` tell what was given.
  StoreResult SignIn(std::uint32_t userId, const std::string& today, const std::string& yesterday,
                     std::int64_t& reward, std::uint32_t& day);

 private:
  class Statement;
  class Transaction;
  explicit AccountStore(sqlite3* db);
  bool Exec(const char* sql);
  bool CreateSchema(std::string& error);
  bool Seed(const LoginWorld& world, std::string& error);
  std::optional<StoredAccount> FindBy(const char* where, const std::string& text, std::int64_t number);
  bool AnswersMatch(std::uint32_t userId, const SecurityAnswers& security);
  StoreResult ChangeDigest(const char* column, std::uint32_t userId, std::u16string_view oldDigest,
                           std::u16string_view newDigest);
  StoreResult MoveAmount(std::uint32_t userId, const char* from, const char* to, std::int64_t amount,
                         std::int64_t factor);
  void Log(std::uint32_t userId, const char* what, std::int64_t amount, std::uint32_t otherUserId);

  sqlite3* m_db;
};

}  // namespace zenvo::devserver
