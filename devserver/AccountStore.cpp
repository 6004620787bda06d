/*
 * Keeps the accounts in one SQLite database: Open creates or reopens it, stamps the schema and
 * seeds the world's accounts into an empty table, then the lookups and changes below serve the
 * server's handlers. Statement wraps one prepared query, and FindBy turns a row of kAccountColumns
 * into a StoredAccount. Each public change opens a Transaction (BEGIN IMMEDIATE), checks its
 * password digest by comparing it in SQL, writes, may append a row to the transactions table, and
 * commits last; an early return rolls everything back. Balance moves between two columns share
 * MoveAmount and its overflow checks.
 */
#include "devserver/AccountStore.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "services/LogonRecords.h"
#include "shell/KQEncrypt.h"

namespace zenvo::devserver {

namespace {

// Ceiling for every balance column; AddWouldOverflow and MoveAmount refuse any change that would
// pass it.
constexpr std::int64_t kMaxAmount = std::numeric_limits<std::int64_t>::max();
// CreateSchema refuses a database whose user_version is above this.
constexpr int kSchemaVersion = 1;
// SignIn clamps the member order to 0..8, so the reward multiplier order + 1 is at most 9.
constexpr std::uint32_t kMaxRewardOrder = 8;

// Every statement is IF NOT EXISTS, so running it on an existing database changes nothing. The
// UNIQUE account and nickname columns make a duplicate insert fail even past the checks in
// Register, and security holds at most one row per user.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  user_id INTEGER PRIMARY KEY,
  game_id INTEGER NOT NULL DEFAULT 0,
  account TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL UNIQUE,
  password_digest TEXT NOT NULL,
  safe_password_digest TEXT NOT NULL,
  score INTEGER NOT NULL DEFAULT 0,
  insure_score INTEGER NOT NULL DEFAULT 0,
  panel_score INTEGER NOT NULL DEFAULT 0,
  display_score INTEGER NOT NULL DEFAULT 0,
  gender INTEGER NOT NULL DEFAULT 0,
  face_id INTEGER NOT NULL DEFAULT 0,
  machine_bound INTEGER NOT NULL DEFAULT 0,
  machine_serial TEXT NOT NULL DEFAULT '',
  full_name TEXT NOT NULL DEFAULT '',
  landline TEXT NOT NULL DEFAULT '',
  mobile TEXT NOT NULL DEFAULT '',
  qq TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  profile_text TEXT NOT NULL DEFAULT '',
  signature TEXT NOT NULL DEFAULT '',
  document_number TEXT NOT NULL DEFAULT '',
  security_email TEXT NOT NULL DEFAULT '',
  member_order INTEGER NOT NULL DEFAULT 0,
  experience INTEGER NOT NULL DEFAULT 0,
  signed_days INTEGER NOT NULL DEFAULT 0,
  last_signin TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS accounts_game_id ON accounts(game_id);
CREATE TABLE IF NOT EXISTS security (
  user_id INTEGER PRIMARY KEY REFERENCES accounts(user_id),
  salt TEXT NOT NULL,
  question1 TEXT NOT NULL, question2 TEXT NOT NULL, question3 TEXT NOT NULL,
  answer1 TEXT NOT NULL, answer2 TEXT NOT NULL, answer3 TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS transactions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  other_user_id INTEGER NOT NULL DEFAULT 0
);
)sql";

// Column order here must match the reads in FindBy one for one; the trailing space lets a WHERE
// clause be appended, and the last column is 1 when the user has a security row.
const char* const kAccountColumns =
    "SELECT user_id, game_id, account, nickname, score, insure_score, panel_score, display_score, gender, "
    "face_id, machine_bound, machine_serial, full_name, landline, mobile, qq, email, address, profile_text, "
    "signature, document_number, security_email, member_order, experience, signed_days, last_signin, "
    "EXISTS(SELECT 1 FROM security WHERE security.user_id = accounts.user_id) FROM accounts ";

// Only positive amounts can overflow upward; with balance kMaxAmount - 5 and amount 10 this
// returns true, and any amount of 0 or below returns false.
bool AddWouldOverflow(std::int64_t balance, std::int64_t amount) {
  return amount > 0 && balance > kMaxAmount - amount;
}

std::string Utf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

// A salted digest of one security answer (SHA-256 over the salt, the question and the answer).
std::string AnswerDigest(const std::string& salt, int index, std::u16string_view question,
                         std::u16string_view answer) {
  // Newlines keep salt, index, question and answer from running together, and the index binds each
  // answer to its slot, so answers given in another order do not match.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const std::string text = salt + '\n' + std::to_string(index) + '\n' + Utf8(question) + '\n' + Utf8(answer);
  hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  // Lower-case hex text, compared as a string by AnswersMatch.
  return hash.result().toHex().toStdString();
}

std::string NewSalt() {
  std::string salt;
  static const char kHex[] = "0123456789abcdef";
  // 32 hex digits from the system generator; SetSecurity draws a new salt each time, so its stored
  // digests differ even for the same answers.
  for (int i = 0; i < 32; ++i) salt += kHex[QRandomGenerator::system()->bounded(16)];
  return salt;
}

// Turns the world's "today" or "yesterday" into the date text SignIn compares (86400 seconds back
// for yesterday); any other value, including empty, is stored as written.
std::string SeedDate(const std::string& signedIn) {
  if (signedIn == "today") return Utf8(SignInDateText(platform::UnixTime()));
  if (signedIn == "yesterday") return Utf8(SignInDateText(platform::UnixTime() - 86400));
  return signedIn;
}

}  // namespace

// A prepared statement; parameters are bound from 1.
class AccountStore::Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    // A failed prepare leaves the handle null; the Bind calls then do nothing and Step returns
    // SQLITE_ERROR, so the error surfaces as a failed step.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) m_statement = nullptr;
  }
  // sqlite3_finalize accepts a null handle as a no-op.
  ~Statement() { sqlite3_finalize(m_statement); }
  // Copies are deleted so the handle is finalized exactly once.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value) {
    if (m_statement) sqlite3_bind_int64(m_statement, index, value);
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    if (m_statement)
      sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, std::u16string_view text) { return Bind(index, Utf8(text)); }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }
  // True only when the statement finished without producing a row, so a SELECT that returns a row
  // does not count as run.
  bool Run() { return Step() == SQLITE_DONE; }
  std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(m_statement, column);
    // The length comes from sqlite3_column_bytes, so embedded NUL bytes survive; a NULL column
    // gives an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                : std::string();
  }

 private:
  sqlite3_stmt* m_statement = nullptr;
};

// BEGIN IMMEDIATE … COMMIT; rolled back unless committed.
class AccountStore::Transaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so the reads a change makes inside the
  // transaction stay valid until COMMIT; the busy timeout lets a second writer wait for it. m_open
  // is false when BEGIN failed.
  explicit Transaction(AccountStore& store) : m_store(store), m_open(store.Exec("BEGIN IMMEDIATE")) {}
  ~Transaction() {
    // Every return that skipped Commit lands here and undoes the transaction's writes.
    if (m_open) m_store.Exec("ROLLBACK");
  }
  bool Open() const { return m_open; }
  bool Commit() {
    if (!m_open) return false;
    // Cleared first so the destructor never rolls back a transaction this method already ended; a
    // failed COMMIT is rolled back here.
    m_open = false;
    if (m_store.Exec("COMMIT")) return true;
    m_store.Exec("ROLLBACK");
    return false;
  }

 private:
  AccountStore& m_store;
  bool m_open;
};

// The store owns the handle from here on and closes it in its destructor.
AccountStore::AccountStore(sqlite3* db) : m_db(db) {}

AccountStore::~AccountStore() {
  // sqlite3_close_v2 defers the close until every remaining statement is finalized.
  sqlite3_close_v2(m_db);
}

bool AccountStore::Exec(const char* sql) {
  return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::u16string AccountStore::DigestOf(const std::string& password) {
  // Digest of a plain UTF-8 password; in this file only Seed calls it, for the world's passwords.
  return CKQEncrypt::PasswordDigest(platform::Utf8ToUtf16(password));
}

bool AccountStore::IsPasswordDigest(std::u16string_view text) {
  // Accepts exactly kDigestLength hex digits in either case; any other length or character is
  // refused.
  return text.size() == CKQEncrypt::kDigestLength && std::all_of(text.begin(), text.end(), [](char16_t c) {
           return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
         });
}

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& path, const LoginWorld& world,
                                                 std::string& error) {
  sqlite3* db = nullptr;
  // An empty path opens a private in-memory database that disappears when the store is destroyed.
  const std::string name = path.empty() ? ":memory:" : path;
  // FULLMUTEX serializes use of this one connection across threads.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A null handle means SQLite could not allocate one; sqlite3_close_v2 accepts null.
    error = "cannot open " + name + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return nullptr;
  }
  std::unique_ptr<AccountStore> store(new AccountStore(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // WAL with synchronous=FULL: each COMMIT is synced before it returns.
  if (!path.empty()) {
    Statement wal(db, "PRAGMA journal_mode=WAL");
    if (wal.Step() != SQLITE_ROW || wal.Text(0) != "wal") {
      error = path + " cannot use a write-ahead log: " + sqlite3_errmsg(db);
      return nullptr;
    }
  }
  // foreign_keys is per connection and enables the REFERENCES of the security table; the schema
  // must exist before Seed counts and inserts.
  if (!store->Exec("PRAGMA synchronous=FULL") || !store->Exec("PRAGMA foreign_keys=ON") ||
      !store->CreateSchema(error) || !store->Seed(world, error)) {
    // Steps that set no text of their own report the SQLite message.
    if (error.empty()) error = name + ": " + sqlite3_errmsg(db);
    return nullptr;
  }
  return store;
}

std::shared_ptr<AccountStore> AccountStore::InMemory(const LoginWorld& world) {
  std::string error;
  // Open with an empty path gives the in-memory database.
  std::shared_ptr<AccountStore> store = Open({}, world, error);
  if (!store) {
    // Only a world that skipped ValidateWorld gets here (two accounts of one nickname).
    std::fprintf(stderr, "the accounts of the world cannot be kept: %s\n", error.c_str());
    std::abort();
  }
  return store;
}

bool AccountStore::CreateSchema(std::string& error) {
  std::int64_t found = 0;
  {
    // Finished before the write transaction, which must not start from an older read.
    Statement version(m_db, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return false;
    found = version.Int(0);
  }
  // An older or equal version passes: the IF NOT EXISTS schema fills in what is missing and the
  // version is stamped again.
  if (found > kSchemaVersion) {
    error = "the account database was written by a newer server (schema " + std::to_string(found) + ")";
    return false;
  }
  Transaction txn(*this);
  // kSchema holds several statements; sqlite3_exec runs them all, where a single prepare would
  // stop after the first.
  if (!txn.Open() || sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (!Exec("PRAGMA user_version=1")) return false;
  return txn.Commit();
}

bool AccountStore::Seed(const LoginWorld& world, std::string& error) {
  Transaction txn(*this);
  if (!txn.Open()) return false;
  // Counted inside the write transaction, so two stores opening one file cannot both seed it.
  Statement count(m_db, "SELECT COUNT(*) FROM accounts");
  if (count.Step() != SQLITE_ROW) return false;
  if (count.Int(0) != 0) return true;  // seeded before; the database is the truth now
  for (const WorldAccount& a : world.accounts) {
    const std::string last = SeedDate(a.signedIn);
    Statement insert(
        m_db,
        "INSERT INTO accounts (user_id, game_id, account, nickname, password_digest, "
        "safe_password_digest, score, insure_score, panel_score, display_score, gender, face_id, "
        "signature, member_order, experience, signed_days, last_signin) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    insert.Bind(1, a.userId)
        .Bind(2, a.gameId)
        .Bind(3, a.account)
        .Bind(4, a.nickname)
        .Bind(5, DigestOf(a.password))
        .Bind(6, DigestOf(a.safePassword.empty() ? a.password : a.safePassword))
        .Bind(7, a.score)
        .Bind(8, a.insureScore)
        .Bind(9, a.gold)
        .Bind(10, a.vouchers)
        .Bind(11, a.gender)
        .Bind(12, a.faceId)
        .Bind(13, a.signature)
        .Bind(14, a.memberOrder)
        .Bind(15, a.experience)
        .Bind(16, last.empty() ? 0 : 1)
        .Bind(17, last);
    // One failed insert, such as a repeated nickname, ends seeding, and the rollback leaves no
    // account of the world behind.
    if (!insert.Run()) {
      error = "cannot seed account \"" + a.account + "\": " + sqlite3_errmsg(m_db);
      return false;
    }
  }
  return txn.Commit();
}

std::optional<StoredAccount> AccountStore::FindBy(const char* where, const std::string& text,
                                                  std::int64_t number) {
  Statement query(m_db, std::string(kAccountColumns) + where);
  // An empty text means a numeric lookup, which is why FindAccount and FindNickname refuse empty
  // text before calling.
  if (text.empty())
    query.Bind(1, number);
  else
    query.Bind(1, text);
  // No row gives nullopt; a query matching several rows yields only the first.
  if (query.Step() != SQLITE_ROW) return std::nullopt;
  StoredAccount a;
  // c walks the columns in the order of kAccountColumns.
  int c = 0;
  a.userId = static_cast<std::uint32_t>(query.Int(c++));
  a.gameId = static_cast<std::uint32_t>(query.Int(c++));
  a.account = query.Text(c++);
  a.nickname = query.Text(c++);
  a.score = query.Int(c++);
  a.insureScore = query.Int(c++);
  a.gold = query.Int(c++);
  a.vouchers = query.Int(c++);
  a.gender = static_cast<std::uint8_t>(query.Int(c++));
  a.faceId = static_cast<std::uint16_t>(query.Int(c++));
  a.machineBound = query.Int(c++) != 0;
  a.machineSerial = platform::Utf8ToUtf16(query.Text(c++));
  a.fullName = query.Text(c++);
  a.landline = query.Text(c++);
  a.mobile = query.Text(c++);
  a.qq = query.Text(c++);
  a.email = query.Text(c++);
  a.address = query.Text(c++);
  a.profileText = query.Text(c++);
  a.signature = query.Text(c++);
  a.documentNumber = query.Text(c++);
  a.securityEmail = query.Text(c++);
  a.memberOrder = static_cast<std::uint8_t>(query.Int(c++));
  a.experience = static_cast<std::uint32_t>(query.Int(c++));
  a.signedDays = static_cast<std::uint32_t>(query.Int(c++));
  a.signedIn = query.Text(c++);
  a.hasSecurityQuestions = query.Int(c++) != 0;
  return a;
}

std::optional<StoredAccount> AccountStore::FindAccount(const std::string& account) {
  if (account.empty()) return std::nullopt;
  return FindBy("WHERE account = ?1", account, 0);
}

std::optional<StoredAccount> AccountStore::FindUser(std::uint32_t userId) {
  return FindBy("WHERE user_id = ?1", {}, userId);
}

std::optional<StoredAccount> AccountStore::FindGameId(std::uint32_t gameId) {
  // 0 is the column's default and so not a real game id; game_id is not unique, so the lowest user
  // id wins.
  if (gameId == 0) return std::nullopt;
  return FindBy("WHERE game_id = ?1 ORDER BY user_id LIMIT 1", {}, gameId);
}

std::optional<StoredAccount> AccountStore::FindNickname(const std::string& nickname) {
  if (nickname.empty()) return std::nullopt;
  return FindBy("WHERE nickname = ?1", nickname, 0);
}

bool AccountStore::AccountTaken(const std::string& account) {
  return FindAccount(account).has_value();
}

bool AccountStore::NicknameTaken(const std::string& nickname) {
  return FindNickname(nickname).has_value();
}

std::optional<StoredAccount> AccountStore::CheckLogon(const std::string& account,
                                                      std::u16string_view digest) {
  // The digest is compared as exact text, so a digest in another letter case does not match.
  Statement check(m_db, "SELECT user_id FROM accounts WHERE account = ?1 AND password_digest = ?2");
  check.Bind(1, account).Bind(2, digest);
  // An empty account is refused before the query is stepped.
  if (account.empty() || check.Step() != SQLITE_ROW) return std::nullopt;
  return FindUser(static_cast<std::uint32_t>(check.Int(0)));
}

std::optional<StoredAccount> AccountStore::CheckUser(std::uint32_t userId, std::u16string_view digest) {
  // Same exact-text comparison as CheckLogon, keyed by user id.
  Statement check(m_db, "SELECT 1 FROM accounts WHERE user_id = ?1 AND password_digest = ?2");
  check.Bind(1, userId).Bind(2, digest);
  if (check.Step() != SQLITE_ROW) return std::nullopt;
  return FindUser(userId);
}

std::optional<Amounts> AccountStore::AmountsOf(std::uint32_t userId) {
  Statement query(m_db,
                  "SELECT score, insure_score, panel_score, display_score FROM accounts WHERE user_id = ?1");
  query.Bind(1, userId);
  if (query.Step() != SQLITE_ROW) return std::nullopt;
  // Order: score, safe box, gold (panel_score), vouchers (display_score).
  return Amounts{query.Int(0), query.Int(1), query.Int(2), query.Int(3)};
}

std::size_t AccountStore::AccountCount() {
  Statement count(m_db, "SELECT COUNT(*) FROM accounts");
  // A failed count also reads as 0.
  return count.Step() == SQLITE_ROW ? static_cast<std::size_t>(count.Int(0)) : 0;
}

// Runs inside the caller's transaction, so the log row commits or rolls back with the change; a
// failed insert is ignored.
void AccountStore::Log(std::uint32_t userId, const char* what, std::int64_t amount,
                       std::uint32_t otherUserId) {
  Statement log(
      m_db,
      "INSERT INTO transactions (time, user_id, kind, amount, other_user_id) VALUES (?1, ?2, ?3, ?4, ?5)");
  log.Bind(1, platform::UnixTime())
      .Bind(2, userId)
      .Bind(3, std::string(what))
      .Bind(4, amount)
      .Bind(5, otherUserId);
  log.Run();
}

StoreResult AccountStore::Register(const NewAccount& account, std::uint32_t& userId) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  // Checked inside the write transaction, so no other writer can take the name between this check
  // and the insert.
  if (AccountTaken(account.account)) return StoreResult::kAccountTaken;
  if (NicknameTaken(account.nickname)) return StoreResult::kNicknameTaken;
  Statement next(m_db, "SELECT MAX(user_id), MAX(game_id) FROM accounts");
  if (next.Step() != SQLITE_ROW) return StoreResult::kFailed;
  // MAX over an empty table is NULL, which reads as 0, so the first account gets kFirstUserId;
  // with a highest user id of 1005 the next is 1006, or kFirstUserId if that is larger.
  const std::int64_t id = std::max<std::int64_t>(next.Int(0) + 1, kFirstUserId);
  const std::int64_t gameId = std::max<std::int64_t>(next.Int(1) + 1, kFirstGameId);
  // Ids past the 32-bit range the protocol carries are refused rather than truncated.
  if (id > std::numeric_limits<std::uint32_t>::max() || gameId > std::numeric_limits<std::uint32_t>::max())
    return StoreResult::kFailed;
  // The safe-box password starts as the logon password.
  Statement insert(m_db,
                   "INSERT INTO accounts (user_id, game_id, account, nickname, password_digest, "
                   "safe_password_digest, gender, face_id) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7)");
  insert.Bind(1, id)
      .Bind(2, gameId)
      .Bind(3, account.account)
      .Bind(4, account.nickname)
      .Bind(5, account.passwordDigest)
      .Bind(6, account.gender)
      .Bind(7, account.faceId);
  if (!insert.Run()) return StoreResult::kFailed;
  Log(static_cast<std::uint32_t>(id), "register", 0, 0);
  if (!txn.Commit()) return StoreResult::kFailed;
  userId = static_cast<std::uint32_t>(id);
  return StoreResult::kOk;
}

namespace {

struct Balance {
  std::int64_t score = 0, insure = 0, panel = 0;
};

}  // namespace

// Callers open the transaction, so the read and the write below cannot be split by another writer.
// Takes amount from `from` and adds amount × factor to `to`; callers have already refused amounts
// of 0 or below.
StoreResult AccountStore::MoveAmount(std::uint32_t userId, const char* from, const char* to,
                                     std::int64_t amount, std::int64_t factor) {
  // `from` and `to` are column names fixed in this file, never outside input.
  Statement read(m_db, std::string("SELECT ") + from + ", " + to + " FROM accounts WHERE user_id = ?1");
  read.Bind(1, userId);
  if (read.Step() != SQLITE_ROW) return StoreResult::kNoUser;
  const std::int64_t source = read.Int(0), target = read.Int(1);
  // With 500 in the source, a request for 600 gives kNotEnough and nothing changes.
  if (source < amount) return StoreResult::kNotEnough;
  // Dividing first checks that amount × factor itself fits before the product is formed.
  if (amount > kMaxAmount / factor || AddWouldOverflow(target, amount * factor))
    return StoreResult::kOverflow;
  Statement write(m_db,
                  std::string("UPDATE accounts SET ") + from + " = ?1, " + to + " = ?2 WHERE user_id = ?3");
  write.Bind(1, source - amount).Bind(2, target + amount * factor).Bind(3, userId);
  return write.Run() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::Deposit(std::uint32_t userId, std::int64_t amount) {
  // Moves score into the safe box; no password is needed for this direction.
  if (amount <= 0) return StoreResult::kBadAmount;
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  const StoreResult result = MoveAmount(userId, "score", "insure_score", amount, 1);
  if (result != StoreResult::kOk) return result;
  Log(userId, "deposit", amount, 0);
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::ApplyGameScore(std::uint32_t userId, std::int64_t change) {
  // A zero change succeeds without touching the row or the log.
  if (change == 0) return StoreResult::kOk;
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  Statement read(m_db, "SELECT score FROM accounts WHERE user_id = ?1");
  read.Bind(1, userId);
  if (read.Step() != SQLITE_ROW) return StoreResult::kNoUser;
  const std::int64_t score = read.Int(0);
  if (change > 0 && AddWouldOverflow(score, change)) return StoreResult::kOverflow;
  // A loss floors the score at 0: score 300 and change -500 store 0, while the log records the
  // -500 asked for.
  const std::int64_t after = change > 0 ? score + change : std::max<std::int64_t>(0, score + change);
  Statement write(m_db, "UPDATE accounts SET score = ?2 WHERE user_id = ?1");
  write.Bind(1, userId).Bind(2, after);
  if (!write.Run()) return StoreResult::kFailed;
  Log(userId, "game", change, 0);
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::Withdraw(std::uint32_t userId, std::int64_t amount,
                                   std::u16string_view safeDigest) {
  if (amount <= 0) return StoreResult::kBadAmount;
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  // The comparison is done in SQL: the row gives 1 on a match, 0 otherwise, and no row means no
  // such user.
  Statement check(m_db, "SELECT safe_password_digest = ?2 FROM accounts WHERE user_id = ?1");
  check.Bind(1, userId).Bind(2, safeDigest);
  if (check.Step() != SQLITE_ROW) return StoreResult::kNoUser;
  if (check.Int(0) == 0) return StoreResult::kWrongPassword;
  const StoreResult result = MoveAmount(userId, "insure_score", "score", amount, 1);
  if (result != StoreResult::kOk) return result;
  Log(userId, "withdraw", amount, 0);
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

// Checks run in this order: amount, self-target, sender's password, target exists, enough in the
// safe box, overflow. The sender's safe box pays and the target's score receives.
StoreResult AccountStore::Transfer(std::uint32_t userId, std::u16string_view safeDigest,
                                   std::uint32_t targetUserId, std::int64_t amount) {
  if (amount <= 0) return StoreResult::kBadAmount;
  if (targetUserId == userId) return StoreResult::kSelfTarget;
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  Statement sender(m_db, "SELECT safe_password_digest = ?2, insure_score FROM accounts WHERE user_id = ?1");
  sender.Bind(1, userId).Bind(2, safeDigest);
  if (sender.Step() != SQLITE_ROW) return StoreResult::kNoUser;
  if (sender.Int(0) == 0) return StoreResult::kWrongPassword;
  const std::int64_t insure = sender.Int(1);
  Statement target(m_db, "SELECT score FROM accounts WHERE user_id = ?1");
  target.Bind(1, targetUserId);
  if (target.Step() != SQLITE_ROW) return StoreResult::kNoTarget;
  const std::int64_t score = target.Int(0);
  if (insure < amount) return StoreResult::kNotEnough;
  if (AddWouldOverflow(score, amount)) return StoreResult::kOverflow;
  Statement take(m_db, "UPDATE accounts SET insure_score = ?1 WHERE user_id = ?2");
  take.Bind(1, insure - amount).Bind(2, userId);
  Statement give(m_db, "UPDATE accounts SET score = ?1 WHERE user_id = ?2");
  give.Bind(1, score + amount).Bind(2, targetUserId);
  // If take succeeds and give fails, the return rolls back the take too.
  if (!take.Run() || !give.Run()) return StoreResult::kFailed;
  Log(userId, "transfer", amount, targetUserId);
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::Exchange(std::uint32_t userId, std::int64_t gold) {
  if (gold <= 0) return StoreResult::kBadAmount;
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  // Gold (panel_score) becomes score at kBeansPerGold per coin; the log records the gold spent.
  const StoreResult result = MoveAmount(userId, "panel_score", "score", gold, kBeansPerGold);
  if (result != StoreResult::kOk) return result;
  Log(userId, "exchange", gold, 0);
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::ChangeDigest(const char* column, std::uint32_t userId,
                                       std::u16string_view oldDigest, std::u16string_view newDigest) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  // The user is confirmed first, so zero changed rows below can only mean the old digest did not
  // match.
  if (!FindUser(userId)) return StoreResult::kNoUser;
  // `column` is one of the two digest columns named in this file, never outside input.
  Statement change(m_db, std::string("UPDATE accounts SET ") + column + " = ?3 WHERE user_id = ?1 AND " +
                             column + " = ?2");
  change.Bind(1, userId).Bind(2, oldDigest).Bind(3, newDigest);
  if (!change.Run()) return StoreResult::kFailed;
  // sqlite3_changes counts the rows of the last UPDATE on this connection.
  if (sqlite3_changes(m_db) != 1) return StoreResult::kWrongPassword;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::ChangePassword(std::uint32_t userId, std::u16string_view oldDigest,
                                         std::u16string_view newDigest) {
  return ChangeDigest("password_digest", userId, oldDigest, newDigest);
}

StoreResult AccountStore::ChangeSafePassword(std::uint32_t userId, std::u16string_view oldDigest,
                                             std::u16string_view newDigest) {
  return ChangeDigest("safe_password_digest", userId, oldDigest, newDigest);
}

StoreResult AccountStore::ChangeProfile(std::uint32_t userId, std::u16string_view digest,
                                        const ProfileChange& change) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  const auto user = FindUser(userId);
  if (!user) return StoreResult::kNoUser;
  if (!CheckUser(userId, digest)) return StoreResult::kWrongPassword;
  // A nickname equal to the user's own is not checked, so resending it is not refused as taken.
  if (change.nickname && *change.nickname != user->nickname && NicknameTaken(*change.nickname))
    return StoreResult::kNicknameTaken;
  Statement update(
      m_db,
      "UPDATE accounts SET gender = ?2, nickname = ?3, full_name = ?4, landline = ?5, mobile = ?6, "
      "qq = ?7, email = ?8, address = ?9 WHERE user_id = ?1");
  // A text left out of the request keeps its value; the nickname is never emptied.
  update.Bind(1, userId)
      .Bind(2, change.gender)
      .Bind(3, change.nickname.value_or(user->nickname))
      .Bind(4, change.fullName.value_or(user->fullName))
      .Bind(5, change.landline.value_or(user->landline))
      .Bind(6, change.mobile.value_or(user->mobile))
      .Bind(7, change.qq.value_or(user->qq))
      .Bind(8, change.email.value_or(user->email))
      .Bind(9, change.address.value_or(user->address));
  if (!update.Run()) return StoreResult::kFailed;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::SetSecurity(std::uint32_t userId, std::u16string_view digest,
                                      const SecurityAnswers& security, const std::string& documentNumber,
                                      const std::string& securityEmail) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  if (!FindUser(userId)) return StoreResult::kNoUser;
  if (!CheckUser(userId, digest)) return StoreResult::kWrongPassword;
  const std::string salt = NewSalt();
  Statement set(m_db,
                "INSERT OR REPLACE INTO security (user_id, salt, question1, question2, question3, answer1, "
                "answer2, answer3) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  // INSERT OR REPLACE swaps any earlier questions for these three under the new salt. Questions
  // are stored as text, answers only as digests.
  set.Bind(1, userId).Bind(2, salt);
  for (int i = 0; i < 3; ++i) {
    set.Bind(3 + i, security.questions[i]);
    set.Bind(6 + i, AnswerDigest(salt, i, security.questions[i], security.answers[i]));
  }
  Statement details(m_db, "UPDATE accounts SET document_number = ?2, security_email = ?3 WHERE user_id = ?1");
  details.Bind(1, userId).Bind(2, documentNumber).Bind(3, securityEmail);
  // Both writes share the transaction: if either fails, neither is kept.
  if (!set.Run() || !details.Run()) return StoreResult::kFailed;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

bool AccountStore::AnswersMatch(std::uint32_t userId, const SecurityAnswers& security) {
  Statement query(m_db,
                  "SELECT salt, question1, question2, question3, answer1, answer2, answer3 FROM security "
                  "WHERE user_id = ?1");
  query.Bind(1, userId);
  // A user without a security row never matches.
  if (query.Step() != SQLITE_ROW) return false;
  const std::string salt = query.Text(0);
  bool match = true;
  for (int i = 0; i < 3; ++i) {
    // &= evaluates all three slots; each stored question must equal the one sent and each answer
    // must hash to the stored digest.
    match &= query.Text(1 + i) == Utf8(security.questions[i]);
    match &= query.Text(4 + i) == AnswerDigest(salt, i, security.questions[i], security.answers[i]);
  }
  return match;
}

// Keyed by account name and guarded only by the security answers; the new digest is stored without
// a format check.
StoreResult AccountStore::RecoverPassword(const std::string& account, const SecurityAnswers& security,
                                          std::u16string_view newDigest) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  const auto user = FindAccount(account);
  if (!user) return StoreResult::kNoUser;
  if (!AnswersMatch(user->userId, security)) return StoreResult::kWrongAnswers;
  Statement change(m_db, "UPDATE accounts SET password_digest = ?2 WHERE user_id = ?1");
  change.Bind(1, user->userId).Bind(2, newDigest);
  if (!change.Run()) return StoreResult::kFailed;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::ReleaseLock(const std::string& account, std::u16string_view safeDigest,
                                      const SecurityAnswers& security) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  const auto user = FindAccount(account);
  if (!user) return StoreResult::kNoUser;
  Statement check(m_db, "SELECT safe_password_digest = ?2 FROM accounts WHERE user_id = ?1");
  check.Bind(1, user->userId).Bind(2, safeDigest);
  // Checks run password, then answers, then binding, so kNotBound is told only to a caller who
  // passed both.
  if (check.Step() != SQLITE_ROW || check.Int(0) == 0) return StoreResult::kWrongPassword;
  if (!AnswersMatch(user->userId, security)) return StoreResult::kWrongAnswers;
  if (!user->machineBound) return StoreResult::kNotBound;
  // Clears the serial with the flag, so a later bind from any machine succeeds.
  Statement release(m_db, "UPDATE accounts SET machine_bound = 0, machine_serial = '' WHERE user_id = ?1");
  release.Bind(1, user->userId);
  if (!release.Run()) return StoreResult::kFailed;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

StoreResult AccountStore::BindMachine(std::uint32_t userId, std::u16string_view safeDigest, bool bind,
                                      std::u16string_view machineSerial) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  const auto user = FindUser(userId);
  if (!user) return StoreResult::kNoUser;
  Statement check(m_db, "SELECT safe_password_digest = ?2 FROM accounts WHERE user_id = ?1");
  check.Bind(1, userId).Bind(2, safeDigest);
  if (check.Step() != SQLITE_ROW || check.Int(0) == 0) return StoreResult::kWrongPassword;
  // Bind on an unbound account stores the serial, bind from the bound machine rewrites the same
  // serial, and release from it clears both; a machine bound to "A" asked from "B" gets
  // kMachineLocked.
  if (!bind && !user->machineBound) return StoreResult::kNotBound;
  // Only the bound machine may release its binding, and a binding moves only after a release.
  if (user->machineBound && user->machineSerial != machineSerial) return StoreResult::kMachineLocked;
  Statement update(m_db, "UPDATE accounts SET machine_bound = ?2, machine_serial = ?3 WHERE user_id = ?1");
  update.Bind(1, userId)
      .Bind(2, bind ? 1 : 0)
      .Bind(3, bind ? std::u16string(machineSerial) : std::u16string());
  if (!update.Run()) return StoreResult::kFailed;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

// Same check order as ChangeProfile: the user must exist, then the logon digest must match.
StoreResult AccountStore::ChangeFace(std::uint32_t userId, std::u16string_view digest, std::uint16_t faceId) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  if (!FindUser(userId)) return StoreResult::kNoUser;
  if (!CheckUser(userId, digest)) return StoreResult::kWrongPassword;
  Statement update(m_db, "UPDATE accounts SET face_id = ?2 WHERE user_id = ?1");
  update.Bind(1, userId).Bind(2, faceId);
  if (!update.Run()) return StoreResult::kFailed;
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

// `today` and `yesterday` are date texts from the caller, compared as strings with last_signin.
StoreResult AccountStore::SignIn(std::uint32_t userId, const std::string& today, const std::string& yesterday,
                                 std::int64_t& reward, std::uint32_t& day) {
  Transaction txn(*this);
  if (!txn.Open()) return StoreResult::kFailed;
  Statement read(m_db,
                 "SELECT last_signin, signed_days, member_order, score FROM accounts WHERE user_id = ?1");
  read.Bind(1, userId);
  if (read.Step() != SQLITE_ROW) return StoreResult::kNoUser;
  const std::string last = read.Text(0);
  if (last == today) return StoreResult::kAlreadySigned;
  // Clamped so a stored value out of range cannot push the day past kDaysPerWeek.
  const auto days = static_cast<std::uint32_t>(std::clamp<std::int64_t>(read.Int(1), 0, kDaysPerWeek));
  const auto order = static_cast<std::uint32_t>(std::clamp<std::int64_t>(read.Int(2), 0, kMaxRewardOrder));
  const std::int64_t score = read.Int(3);
  // Consecutive days count on; a missed day or a full week starts again at day 1.
  day = (last == yesterday && days < kDaysPerWeek) ? days + 1 : 1;
  // Signed yesterday on day 3 with member order 2: day becomes 4 and the reward is 1000 × 3 × 4 =
  // 12000.
  reward = 1000 * static_cast<std::int64_t>(order + 1) * day;
  if (AddWouldOverflow(score, reward)) return StoreResult::kOverflow;
  Statement write(m_db,
                  "UPDATE accounts SET score = ?2, signed_days = ?3, last_signin = ?4 WHERE user_id = ?1");
  write.Bind(1, userId).Bind(2, score + reward).Bind(3, day).Bind(4, today);
  if (!write.Run()) return StoreResult::kFailed;
  // Logged in the same transaction, so the reward and its log row commit together.
  Log(userId, "signin", reward, 0);
  return txn.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

}  // namespace zenvo::devserver
