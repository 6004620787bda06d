/*
 * Serves the user-service packets of the development server: OnCommand takes packets of main
 * command kMainUserService and routes each known sub-command to a handler, and leaves every other
 * packet unhandled. Each handler checks the payload's size, reads it into its fixed record, asks
 * the shared AccountStore for the change or lookup, logs the outcome through the optional log
 * callback, and answers on the same connection. Most refusals are a code followed by a
 * NUL-terminated UTF-16 text. Safe-box changes all go through InsureChange, which checks the
 * machine binding before the store is touched and then reports the account's amounts through
 * SendSuccess.
 */
#include "devserver/AccountServiceHandler.h"

#include <cstring>
#include <optional>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "services/LogonRecords.h"
#include "services/ServiceRecords.h"
#include "shell/FixedText.h"

namespace zenvo::devserver {

namespace {

constexpr std::int32_t kSuccess = 0;

// Refusal codes: the store's result as a number (kOk is 0).
std::int32_t CodeOf(StoreResult result) {
  return static_cast<std::int32_t>(result);
}

// Texts placed in answers; AppendText writes each one as UTF-16 units followed by a zero unit.
constexpr const char16_t* kMalformedText = u"请求数据有误，操作失败！";
constexpr const char16_t* kFailedText = u"服务器处理失败，请稍后再试！";
constexpr const char16_t* kNoUserText = u"用户信息不存在，请重新登录后再试！";
constexpr const char16_t* kSafePasswordText = u"保险柜密码输入有误，请查证后再次尝试！";
constexpr const char16_t* kLogonPasswordText = u"帐号密码验证失败，请重新登录后再试！";
constexpr const char16_t* kOldPasswordText = u"原密码输入有误，请查证后再次尝试！";
constexpr const char16_t* kBadAmountText = u"操作数额必须大于 0！";
constexpr const char16_t* kOverflowText = u"数额超出上限，操作失败！";
constexpr const char16_t* kMachineLockedText = u"您的帐号已绑定其他机器，不能在本机进行此操作！";
constexpr const char16_t* kNoTargetText = u"您输入的赠送对象不存在，请查证后再次尝试！";
constexpr const char16_t* kSelfTargetText = u"不能给自己赠送幸运豆！";
constexpr const char16_t* kWrongAnswersText = u"密保问题或答案不正确，请查证后再次尝试！";
constexpr const char16_t* kNotBoundText = u"您的帐号没有绑定机器，无需解除绑定！";

// Writes the value's raw bytes in host byte order, with nothing added between values, so replies
// are laid out exactly as the sequence of calls; a struct's own padding bytes are copied as they
// are.
template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
  // Grown, then copied into: GCC 12 at -O3 takes an insert of the object's bytes for an overflow.
  const std::size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

// Each unit takes two bytes and a zero unit ends the text, so u"ab" adds 6 bytes; a zero inside
// the view is copied like any other unit.
void AppendText(std::vector<std::uint8_t>& out, std::u16string_view text) {
  for (char16_t c : text) Append(out, c);
  Append(out, char16_t{0});
}

// Only an exact size is accepted: a payload one byte shorter or longer gives nothing. Copying into
// a local avoids reading the record in place from span memory that may not be aligned for it.
template <typename Record>
std::optional<Record> ReadRecord(std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeof(Record)) return std::nullopt;
  Record record;
  std::memcpy(&record, payload.data(), sizeof record);
  return record;
}

// The span points into `record` itself, so it is valid only while that object lives.
template <typename Record>
std::span<const std::uint8_t> BytesOf(const Record& record) {
  return std::span(reinterpret_cast<const std::uint8_t*>(&record), sizeof record);
}

std::string Utf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

// Replaces the first "%d" with `a`, then the next remaining "%d" with `b`, and stops early when
// none is left. For example, u"%d of %d" with 3 and 4 gives u"3 of 4". A third "%d" stays in the
// text. The search starts again from the beginning each time, which works because the inserted
// digits never contain "%d".
std::u16string Format(const char16_t* pattern, std::int64_t a, std::int64_t b = 0) {
  std::u16string text(pattern);
  for (std::int64_t value : {a, b}) {
    const auto at = text.find(u"%d");
    if (at == std::u16string::npos) break;
    text.replace(at, 2, platform::Utf8ToUtf16(std::to_string(value)));
  }
  return text;
}

// The machine serial of a request, when the account is bound to another machine: refused.
bool LockedElsewhere(const StoredAccount& user, std::u16string_view machineSerial) {
  // A request without a machine serial is never refused here, and neither is any request for an
  // account that is not bound. Only a bound account with a different, non-empty serial counts as
  // locked.
  return user.machineBound && !machineSerial.empty() && user.machineSerial != machineSerial;
}

// The three questions and answers of a 104/105/106 record; nothing when one is empty or two
// questions are the same.
template <typename Record>
std::optional<SecurityAnswers> AnswersOf(const Record& record) {
  SecurityAnswers security;
  for (int i = 0; i < 3; ++i) {
    // The text is read from the fixed-width arrays of the record, with the array's byte size as
    // the bound.
    security.questions[i] = PackedText<sizeof record.szQuestion[i]>(record.szQuestion[i]);
    security.answers[i] = PackedText<sizeof record.szAnswer[i]>(record.szAnswer[i]);
    if (security.questions[i].empty() || security.answers[i].empty()) return std::nullopt;
  }
  // Only the questions must differ from one another; two answers may be the same text.
  if (security.questions[0] == security.questions[1] || security.questions[0] == security.questions[2] ||
      security.questions[1] == security.questions[2]) {
    return std::nullopt;
  }
  return security;
}

// Profile texts and their widths in characters with the terminator.
struct ProfileField {
  std::uint16_t type;
  std::size_t width;
  std::optional<std::string> ProfileChange::*field;
};
// Widths include the terminator, so a nickname block may carry at most 31 units. A block whose
// type is not listed here, such as kProfileText, is read and skipped during a change.
constexpr ProfileField kProfileFields[] = {{kProfileNickname, 32, &ProfileChange::nickname},
                                           {kProfileFullName, 16, &ProfileChange::fullName},
                                           {kProfileLandline, 33, &ProfileChange::landline},
                                           {kProfileMobile, 12, &ProfileChange::mobile},
                                           {kProfileQQ, 16, &ProfileChange::qq},
                                           {kProfileEmail, 33, &ProfileChange::email},
                                           {kProfileAddress, 128, &ProfileChange::address}};

}  // namespace

// The shared answer layout is a 4-byte code followed by the text; code 0 with u"ok" makes 4 + 6 =
// 10 bytes.
std::vector<std::uint8_t> CodeAndText(std::int32_t code, std::u16string_view text) {
  std::vector<std::uint8_t> payload;
  Append(payload, code);
  AppendText(payload, text);
  return payload;
}

AccountServiceHandler::AccountServiceHandler(std::shared_ptr<AccountStore> store)
    : m_store(std::move(store)) {}

// When no log callback is set, lines are dropped.
void AccountServiceHandler::Log(const std::string& line) const {
  if (log) log(line);
}

bool AccountServiceHandler::OnCommand(PacketConnection& connection, PacketCommand command,
                                      std::span<const std::uint8_t> payload) {
  // A return of false leaves the packet to the caller. True only means the sub-command was
  // handled; the request itself may still have been refused.
  if (command.mainCommand != kMainUserService) return false;
  switch (command.subCommand) {
    case kSubAmountsQuery:
      OnAmounts(connection, payload);
      return true;
    case kSubInsureDeposit:
      OnDeposit(connection, payload);
      return true;
    case kSubInsureWithdraw:
      OnWithdraw(connection, payload);
      return true;
    case kSubTransferLookUp:
      OnLookUp(connection, payload);
      return true;
    case kSubInsureTransfer:
      OnTransfer(connection, payload);
      return true;
    case kSubExchange:
      OnExchange(connection, payload);
      return true;
    case kSubReadProfile:
      OnReadProfile(connection, payload);
      return true;
    case kSubChangeProfile:
      OnChangeProfile(connection, payload);
      return true;
    case kSubChangePassword:
      OnChangePassword(connection, payload, false);
      return true;
    case kSubChangeSafePassword:
      OnChangePassword(connection, payload, true);
      return true;
    case kSubSecurityQuestions:
      OnSecurityQuestions(connection, payload);
      return true;
    case kSubRecoverPassword:
      OnRecoverPassword(connection, payload);
      return true;
    case kSubReleaseLock:
      OnReleaseLock(connection, payload);
      return true;
    case kSubBindMachine:
      OnBindMachine(connection, payload);
      return true;
    case kSubChangeFace:
      OnChangeFace(connection, payload);
      return true;
    case kSubSignInToday:
      OnSignIn(connection, payload);
      return true;
    default:
      return false;
  }
}

namespace {

// The answer always uses the user-service main command; only the sub-command differs, chosen by
// the caller.
void Answer(PacketConnection& connection, std::uint16_t sub, std::int32_t code, std::u16string_view text) {
  connection.SendPacket(kMainUserService, sub, CodeAndText(code, text));
}

void Malformed(PacketConnection& connection, const std::function<void(const std::string&)>& log,
               const char* what, std::size_t size) {
  if (log) log(std::string(what) + " request of " + std::to_string(size) + " bytes refused");
  // Every malformed request is answered with kSubServiceFailure and kMalformedRequest, whichever
  // sub-command it came with; the log keeps the size that was received.
  Answer(connection, kSubServiceFailure, kMalformedRequest, kMalformedText);
}

// The text of a refused safe-box change or exchange.
std::u16string InsureText(StoreResult result, const char16_t* notEnough) {
  switch (result) {
    case StoreResult::kNoUser:
      return kNoUserText;
    case StoreResult::kWrongPassword:
      return kSafePasswordText;
    case StoreResult::kBadAmount:
      return kBadAmountText;
    case StoreResult::kNotEnough:
      return notEnough;
    case StoreResult::kOverflow:
      return kOverflowText;
    case StoreResult::kNoTarget:
      return kNoTargetText;
    case StoreResult::kSelfTarget:
      return kSelfTargetText;
    case StoreResult::kMachineLocked:
      return kMachineLockedText;
    default:
      return kFailedText;
  }
}

// Answers a profile, password, security, binding or sign-in request: 900 with `success`, or
// 901 with the refusal's text (`wrongPassword` for a digest that does not match).
void AnswerService(PacketConnection& connection, StoreResult result, std::u16string_view success,
                   const char16_t* wrongPassword) {
  const char16_t* text = kFailedText;
  // Only kOk answers on kSubServiceSuccess, with code 0; every other result goes out on
  // kSubServiceFailure with the result's own number as the code.
  switch (result) {
    case StoreResult::kOk:
      return Answer(connection, kSubServiceSuccess, kSuccess, success);
    case StoreResult::kWrongPassword:
      text = wrongPassword;
      break;
    case StoreResult::kNoUser:
      text = kNoUserText;
      break;
    case StoreResult::kNicknameTaken:
      text = u"此昵称已被注册";
      break;
    case StoreResult::kMachineLocked:
      text = kMachineLockedText;
      break;
    case StoreResult::kNotBound:
      text = kNotBoundText;
      break;
    case StoreResult::kWrongAnswers:
      text = kWrongAnswersText;
      break;
    case StoreResult::kAlreadySigned:
      text = u"您今天已经签到过了，请明天再来！";
      break;
    default:
      break;
  }
  Answer(connection, kSubServiceFailure, CodeOf(result), text);
}

}  // namespace

// The amounts are read after the change, so the reply shows the balances that result from it; a
// user the store cannot find reports zeros. The four 8-byte values sit at fixed offsets inside a
// zeroed prefix, and the text follows that prefix.
void AccountServiceHandler::SendSuccess(PacketConnection& connection, std::uint32_t userId,
                                        std::u16string_view text) {
  const auto amounts = m_store->AmountsOf(userId).value_or(Amounts{});
  std::vector<std::uint8_t> reply(kInsureSuccessMinSize, 0);
  auto put = [&](std::size_t offset, std::int64_t value) { std::memcpy(reply.data() + offset, &value, 8); };
  put(kInsureSuccessScoreOffset, amounts.score);
  put(kInsureSuccessInsureOffset, amounts.insureScore);
  put(kInsureSuccessPanelOffset, amounts.panelScore);
  put(kInsureSuccessDisplayOffset, amounts.displayScore);
  AppendText(reply, text);
  connection.SendPacket(kMainUserService, kSubInsureSuccess, reply);
}

void AccountServiceHandler::OnAmounts(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  // The request is exactly a 4-byte user id.
  if (payload.size() != sizeof(std::uint32_t)) return Malformed(connection, log, "amounts", payload.size());
  std::uint32_t userId = 0;
  std::memcpy(&userId, payload.data(), sizeof userId);
  const auto amounts = m_store->AmountsOf(userId);
  if (!amounts) {
    Log("amounts of user " + std::to_string(userId) + " refused: unknown user");
    return Answer(connection, kSubServiceFailure, CodeOf(StoreResult::kNoUser), kNoUserText);
  }
  // Layout: user id at 0, then the score at 6, the insure score at 14, the panel score at 30 and
  // the display score at 38, each 8 bytes. Bytes 4–5 and 22–29 stay zero, and the writes need
  // kAmountsInfoMinSize to be at least 46.
  std::vector<std::uint8_t> reply(kAmountsInfoMinSize, 0);
  std::memcpy(reply.data(), &userId, sizeof userId);
  std::memcpy(reply.data() + 6, &amounts->score, 8);
  std::memcpy(reply.data() + 14, &amounts->insureScore, 8);
  std::memcpy(reply.data() + 30, &amounts->panelScore, 8);
  std::memcpy(reply.data() + 38, &amounts->displayScore, 8);
  connection.SendPacket(kMainUserService, kSubAmountsInfo, reply);
  Log("amounts of user " + std::to_string(userId));
}

void AccountServiceHandler::InsureChange(PacketConnection& connection, const char* what, std::uint32_t userId,
                                         std::int64_t amount, std::u16string_view machineSerial,
                                         const std::function<StoreResult()>& change,
                                         const char16_t* notEnough, const char16_t* success) {
  const auto user = m_store->FindUser(userId);
  StoreResult result = StoreResult::kNoUser;
  // `change` runs only for an existing user that is not locked elsewhere, so an unknown user or a
  // locked account never reaches the store's change.
  if (user) result = LockedElsewhere(*user, machineSerial) ? StoreResult::kMachineLocked : change();
  Log(std::string(what) + " " + std::to_string(amount) + " user " + std::to_string(userId) + ": " +
      std::to_string(CodeOf(result)));
  // Failures go out on kSubInsureFailure with the store result as the code; a success gets the
  // amounts reply instead of a code-and-text answer.
  if (result != StoreResult::kOk)
    return Answer(connection, kSubInsureFailure, CodeOf(result), InsureText(result, notEnough));
  SendSuccess(connection, userId, success);
}

void AccountServiceHandler::OnDeposit(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagInsureDeposit>(payload);
  if (!request) return Malformed(connection, log, "deposit", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const std::int64_t amount = request->lAmount;
  // The lambda captures locals by reference, which works because InsureChange calls it before
  // returning. A deposit carries no password digest.
  InsureChange(
      connection, "deposit", userId, amount, PackedText<sizeof request->szMachineID>(request->szMachineID),
      [&] { return m_store->Deposit(userId, amount); }, u"您携带的幸运豆不足，存入失败！", u"存入成功！");
}

void AccountServiceHandler::OnWithdraw(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagInsureWithdraw>(payload);
  if (!request) return Malformed(connection, log, "withdrawal", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const std::int64_t amount = request->lAmount;
  const std::u16string digest = PackedText<sizeof request->szPassword>(request->szPassword);
  InsureChange(
      connection, "withdrawal", userId, amount, PackedText<sizeof request->szMachineID>(request->szMachineID),
      [&] { return m_store->Withdraw(userId, amount, digest); }, u"您保险柜中的幸运豆不足，取出失败！",
      u"取出成功！");
}

namespace {

// The account a transfer names: a game id of digits only (kind 0) or a nickname (kind 1).
std::optional<StoredAccount> TargetOf(AccountStore& store, std::uint8_t kind, std::u16string_view target) {
  // A nickname target is looked up by its UTF-8 form. Any kind other than the two known ones finds
  // nothing.
  if (kind == kTransferByNickname) return store.FindNickname(Utf8(target));
  // A game id is 1 to 10 digits. Ten digits always fit in 64 bits, so the loop below cannot
  // overflow.
  if (kind != kTransferByGameId || target.empty() || target.size() > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (char16_t c : target) {
    if (c < u'0' || c > u'9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  // Values above 32 bits are refused: "4294967296" finds nothing, while "4294967295" is looked up.
  if (id > 0xFFFFFFFFu) return std::nullopt;
  return store.FindGameId(static_cast<std::uint32_t>(id));
}

}  // namespace

void AccountServiceHandler::OnLookUp(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagTransferLookUp>(payload);
  if (!request) return Malformed(connection, log, "transfer target", payload.size());
  const std::u16string target = PackedText<sizeof request->szTarget>(request->szTarget);
  const auto found = TargetOf(*m_store, request->cbTransferKind, target);
  if (!found) {
    Log("transfer target " + Utf8(target) + " unknown");
    return Answer(connection, kSubInsureFailure, CodeOf(StoreResult::kNoTarget), kNoTargetText);
  }
  // The game id goes at offset 0 and the nickname fills the space from
  // kTransferTargetNicknameOffset to the end of the zeroed reply.
  std::vector<std::uint8_t> reply(kTransferTargetMinSize, 0);
  std::memcpy(reply.data(), &found->gameId, sizeof found->gameId);
  SetPackedText<kTransferTargetMinSize - kTransferTargetNicknameOffset>(
      reply.data() + kTransferTargetNicknameOffset, platform::Utf8ToUtf16(found->nickname));
  connection.SendPacket(kMainUserService, kSubTransferTarget, reply);
  Log("transfer target " + Utf8(target) + " is user " + std::to_string(found->userId));
}

void AccountServiceHandler::OnTransfer(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagInsureTransfer>(payload);
  if (!request) return Malformed(connection, log, "transfer", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const std::int64_t amount = request->lAmount;
  const std::u16string digest = PackedText<sizeof request->szPassword>(request->szPassword);
  // The target is resolved before InsureChange runs. A missing target only yields kNoTarget after
  // the sender exists and passes the machine check, so an unknown sender is reported as kNoUser
  // first.
  const auto target =
      TargetOf(*m_store, request->cbTransferKind, PackedText<sizeof request->szTarget>(request->szTarget));
  InsureChange(
      connection, "transfer", userId, amount, PackedText<sizeof request->szMachineID>(request->szMachineID),
      [&] {
        return target ? m_store->Transfer(userId, digest, target->userId, amount) : StoreResult::kNoTarget;
      },
      u"您保险柜中的幸运豆不足，赠送失败！", u"赠送成功！");
}

void AccountServiceHandler::OnExchange(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagExchangeRequest>(payload);
  if (!request) return Malformed(connection, log, "exchange", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const std::int64_t gold = request->lAmount;
  const std::u16string machine = PackedText<sizeof request->szMachineID>(request->szMachineID);
  // A non-empty machine serial marks an exchange made from the safe box. That choice decides which
  // sub-command carries a refusal, and whether a second success answer is sent.
  const bool fromSafeBox = !machine.empty();
  const auto user = m_store->FindUser(userId);
  StoreResult result = StoreResult::kNoUser;
  // An empty serial can never lock the account, so an exchange outside the safe box skips the
  // binding check in effect.
  if (user)
    result = LockedElsewhere(*user, machine) ? StoreResult::kMachineLocked : m_store->Exchange(userId, gold);
  Log("exchange " + std::to_string(gold) + " gold user " + std::to_string(userId) + ": " +
      std::to_string(CodeOf(result)));
  if (result != StoreResult::kOk) {
    const std::u16string text = InsureText(result, u"您的金币数量不足，无法兑换");
    return Answer(connection, fromSafeBox ? kSubInsureFailure : kSubExchangeResult, CodeOf(result), text);
  }
  // The text gives the gold and the beans it became: 5 gold with kBeansPerGold beans per gold
  // reports 5 and 5 × kBeansPerGold.
  const std::u16string text =
      Format(u"兑换成功，%d 金币兑换为 %d 幸运豆！", gold, gold * AccountStore::kBeansPerGold);
  SendSuccess(connection, userId, text);
  // An exchange outside the safe box receives both the amounts reply and a kSubExchangeResult
  // answer with code 0 and the same text.
  if (!fromSafeBox) Answer(connection, kSubExchangeResult, kSuccess, text);
}

void AccountServiceHandler::OnReadProfile(PacketConnection& connection,
                                          std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeof(std::uint32_t)) return Malformed(connection, log, "profile", payload.size());
  std::uint32_t userId = 0;
  std::memcpy(&userId, payload.data(), sizeof userId);
  const auto user = m_store->FindUser(userId);
  if (!user) return Answer(connection, kSubServiceFailure, CodeOf(StoreResult::kNoUser), kNoUserText);
  // The reply is the 4-byte user id followed by one block per non-empty field: a tagDataDescribe
  // head carrying the block's byte size and type, then the text with its terminator.
  std::vector<std::uint8_t> reply;
  Append(reply, userId);
  auto block = [&](std::uint16_t type, const std::string& text, std::size_t width) {
    // Each field is cut to width − 1 units so that the terminator fits. A QQ text "12345" gives 5
    // units, a size of 12 and 12 text bytes; an empty field adds no block.
    std::u16string units = platform::Utf8ToUtf16(text).substr(0, width - 1);
    if (units.empty()) return;
    tagDataDescribe head{static_cast<std::uint16_t>((units.size() + 1) * 2), type};
    Append(reply, head);
    AppendText(reply, units);
  };
  block(kProfileText, user->profileText, 256);
  block(kProfileQQ, user->qq, 16);
  block(kProfileEmail, user->email, 33);
  block(kProfileLandline, user->landline, 33);
  block(kProfileMobile, user->mobile, 12);
  block(kProfileFullName, user->fullName, 16);
  block(kProfileAddress, user->address, 128);
  connection.SendPacket(kMainUserService, kSubProfileReply, reply);
  Log("profile of user " + std::to_string(userId));
}

void AccountServiceHandler::OnChangeProfile(PacketConnection& connection,
                                            std::span<const std::uint8_t> payload) {
  // The payload is the fixed tagChangeProfile part followed by at most kProfileBlocksMaxSize bytes
  // of blocks.
  if (payload.size() < sizeof(tagChangeProfile) ||
      payload.size() > sizeof(tagChangeProfile) + kProfileBlocksMaxSize)
    return Malformed(connection, log, "profile change", payload.size());
  // This read cannot fail, because the slice is exactly the record's size.
  const auto fixed = ReadRecord<tagChangeProfile>(payload.first(sizeof(tagChangeProfile)));
  ProfileChange change;
  // Any non-zero gender byte is stored as 1.
  change.gender = fixed->cbGender != 0 ? 1 : 0;
  // The blocks: each a known type with an even size and a text within its width.
  std::size_t at = sizeof(tagChangeProfile);
  while (at < payload.size()) {
    tagDataDescribe head{};
    // A head cut short by the end of the payload makes the whole request malformed.
    if (payload.size() - at < sizeof head)
      return Malformed(connection, log, "profile change", payload.size());
    std::memcpy(&head, payload.data() + at, sizeof head);
    at += sizeof head;
    // The end block stops parsing; bytes after it are ignored.
    if (head.wDataDescribe == kBlockEnd) break;
    // The size counts bytes of UTF-16 text, so it must be even and fit in what remains.
    if (head.wDataSize > payload.size() - at || head.wDataSize % 2 != 0)
      return Malformed(connection, log, "profile change", payload.size());
    std::u16string text(head.wDataSize / 2, u'\0');
    std::memcpy(text.data(), payload.data() + at, head.wDataSize);
    at += head.wDataSize;
    // Only the text before the first zero unit counts.
    text = text.substr(0, text.find(u'\0'));
    for (const ProfileField& f : kProfileFields) {
      if (f.type != head.wDataDescribe) continue;
      // A text that reaches the field's width refuses the whole change, and nothing is stored.
      // When a type appears twice, the later block replaces the earlier one.
      if (text.size() >= f.width)
        return Answer(connection, kSubServiceFailure, kMalformedRequest, u"资料内容过长，请修改后再次提交！");
      change.*(f.field) = Utf8(text);
    }
  }
  const std::uint32_t userId = fixed->dwUserID;
  // A new nickname keeps the name rules; the one the account has stays as it is.
  if (const auto user = m_store->FindUser(userId);
      user && change.nickname && *change.nickname != user->nickname) {
    std::u16string message;
    // A nickname that breaks the rule is answered with the kNicknameTaken code and the rule's own
    // message, whatever the reason it failed.
    if (!CheckNicknameRule(platform::Utf8ToUtf16(*change.nickname), message))
      return Answer(connection, kSubServiceFailure, CodeOf(StoreResult::kNicknameTaken), message);
  }
  const StoreResult result =
      m_store->ChangeProfile(userId, PackedText<sizeof fixed->szPassword>(fixed->szPassword), change);
  Log("profile change of user " + std::to_string(userId) + ": " + std::to_string(CodeOf(result)));
  AnswerService(connection, result, u"个人资料修改成功！", kLogonPasswordText);
}

void AccountServiceHandler::OnChangePassword(PacketConnection& connection,
                                             std::span<const std::uint8_t> payload, bool safeBox) {
  const auto request = ReadRecord<tagChangePassword>(payload);
  const char* what = safeBox ? "safe-box password change" : "password change";
  if (!request) return Malformed(connection, log, what, payload.size());
  const std::u16string newDigest = PackedText<sizeof request->szNewPassword>(request->szNewPassword);
  const std::u16string oldDigest = PackedText<sizeof request->szOldPassword>(request->szOldPassword);
  // Only the new digest's form is checked here; the old digest is checked by the store, and a
  // mismatch is answered with kOldPasswordText.
  if (!AccountStore::IsPasswordDigest(newDigest)) return Malformed(connection, log, what, payload.size());
  const std::uint32_t userId = request->dwUserID;
  const StoreResult result = safeBox ? m_store->ChangeSafePassword(userId, oldDigest, newDigest)
                                     : m_store->ChangePassword(userId, oldDigest, newDigest);
  Log(std::string(what) + " of user " + std::to_string(userId) + ": " + std::to_string(CodeOf(result)));
  AnswerService(connection, result,
                safeBox ? u"保险柜密码修改成功！" : u"登录密码修改成功，请牢记您的新密码！",
                kOldPasswordText);
}

void AccountServiceHandler::OnSecurityQuestions(PacketConnection& connection,
                                                std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagSecurityQuestions>(payload);
  if (!request) return Malformed(connection, log, "security questions", payload.size());
  const auto security = AnswersOf(*request);
  // The answer is kMalformedRequest when a question or answer is empty or two questions repeat.
  if (!security)
    return Answer(connection, kSubServiceFailure, kMalformedRequest, u"密保问题不能重复，密保内容不能为空！");
  const std::uint32_t userId = request->dwUserID;
  const StoreResult result =
      m_store->SetSecurity(userId, PackedText<sizeof request->szPassword>(request->szPassword), *security,
                           Utf8(PackedText<sizeof request->szDocumentNumber>(request->szDocumentNumber)),
                           Utf8(PackedText<sizeof request->szEmail>(request->szEmail)));
  Log("security questions of user " + std::to_string(userId) + ": " + std::to_string(CodeOf(result)));
  AnswerService(connection, result, u"密保设置成功！", kLogonPasswordText);
}

void AccountServiceHandler::OnRecoverPassword(PacketConnection& connection,
                                              std::span<const std::uint8_t> payload) {
  // Recovery reuses the security-questions record: szAccounts names the account and szPassword
  // carries the new digest.
  const auto request = ReadRecord<tagSecurityQuestions>(payload);
  if (!request) return Malformed(connection, log, "password recovery", payload.size());
  const std::string account = Utf8(PackedText<sizeof request->szAccounts>(request->szAccounts));
  const std::u16string newDigest = PackedText<sizeof request->szPassword>(request->szPassword);
  const auto security = AnswersOf(*request);
  // A bad new digest and unusable answers are both treated as a malformed request.
  if (!AccountStore::IsPasswordDigest(newDigest) || !security)
    return Malformed(connection, log, "password recovery", payload.size());
  const StoreResult result = m_store->RecoverPassword(account, *security, newDigest);
  Log("password recovery of " + account + ": " + std::to_string(CodeOf(result)));
  if (result == StoreResult::kOk)
    return Answer(connection, kSubServiceSuccess, kSuccess, u"密码重置成功，请使用新密码登录！");
  // One text for an unknown account and wrong answers, so that the answer tells no account.
  const bool refused = result == StoreResult::kNoUser || result == StoreResult::kWrongAnswers;
  // Every failure carries the kWrongAnswers code; only the text tells a refusal apart from a
  // failure of another kind.
  Answer(connection, kSubServiceFailure, CodeOf(StoreResult::kWrongAnswers),
         refused ? kWrongAnswersText : kFailedText);
}

void AccountServiceHandler::OnReleaseLock(PacketConnection& connection,
                                          std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagReleaseLock>(payload);
  if (!request) return Malformed(connection, log, "unlock", payload.size());
  const std::string account = Utf8(PackedText<sizeof request->szAccounts>(request->szAccounts));
  const auto security = AnswersOf(*request);
  if (!security) return Malformed(connection, log, "unlock", payload.size());
  const StoreResult result =
      m_store->ReleaseLock(account, PackedText<sizeof request->szPassword>(request->szPassword), *security);
  Log("unlock of " + account + ": " + std::to_string(CodeOf(result)));
  switch (result) {
    case StoreResult::kOk:
      return Answer(connection, kSubServiceSuccess, kSuccess, u"解锁成功，帐号已解除本机绑定！");
    case StoreResult::kNotBound:
      return Answer(connection, kSubServiceFailure, CodeOf(result), kNotBoundText);
    case StoreResult::kNoUser:
    // An unknown account, a wrong safe-box password and wrong answers share one code and one text,
    // so the answer does not show which check failed.
    case StoreResult::kWrongPassword:
    case StoreResult::kWrongAnswers:
      return Answer(connection, kSubServiceFailure, CodeOf(StoreResult::kWrongAnswers),
                    u"帐号、保险柜密码或密保答案不正确，请查证后再次尝试！");
    default:
      return Answer(connection, kSubServiceFailure, CodeOf(result), kFailedText);
  }
}

void AccountServiceHandler::OnBindMachine(PacketConnection& connection,
                                          std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagBindMachine>(payload);
  if (!request) return Malformed(connection, log, "machine binding", payload.size());
  const std::u16string machine = PackedText<sizeof request->szMachineID>(request->szMachineID);
  // Any non-zero byte means bind; zero means release.
  const bool bind = request->cbBind != 0;
  // Both binding and release need a machine serial.
  if (machine.empty()) return Malformed(connection, log, "machine binding", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const StoreResult result = m_store->BindMachine(
      userId, PackedText<sizeof request->szPassword>(request->szPassword), bind, machine);
  Log(std::string(bind ? "binding" : "release") + " of user " + std::to_string(userId) + ": " +
      std::to_string(CodeOf(result)));
  // A digest that does not match is answered with the safe-box password text, so the digest sent
  // here is checked as the safe-box password.
  AnswerService(connection, result, bind ? u"帐号已成功绑定本机！" : u"帐号已成功解除本机绑定！",
                kSafePasswordText);
}

void AccountServiceHandler::OnChangeFace(PacketConnection& connection,
                                         std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagChangeFace>(payload);
  if (!request) return Malformed(connection, log, "face change", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const std::uint16_t faceId = request->wFaceID;
  const StoreResult result =
      m_store->ChangeFace(userId, PackedText<sizeof request->szPassword>(request->szPassword), faceId);
  Log("face change of user " + std::to_string(userId) + " to " + std::to_string(faceId) + ": " +
      std::to_string(CodeOf(result)));
  if (result != StoreResult::kOk) {
    // Only a wrong password and an unknown user have their own texts; any other failure gets
    // kFailedText.
    return Answer(connection, kSubServiceFailure, CodeOf(result),
                  result == StoreResult::kWrongPassword ? kLogonPasswordText
                  : result == StoreResult::kNoUser      ? kNoUserText
                                                        : kFailedText);
  }
  // Success reply: the 2-byte face id followed by the 4-byte user id, 6 bytes in all.
  std::vector<std::uint8_t> reply;
  Append(reply, faceId);
  Append(reply, userId);
  connection.SendPacket(kMainUserService, kSubFaceChanged, reply);
}

void AccountServiceHandler::OnSignIn(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const auto request = ReadRecord<tagSigninRequest>(payload);
  if (!request) return Malformed(connection, log, "sign-in", payload.size());
  const std::uint32_t userId = request->dwUserID;
  const std::int64_t now = platform::UnixTime();
  std::int64_t reward = 0;
  std::uint32_t day = 0;
  // The store receives the text of the current date and that of 86400 seconds earlier. It fills
  // `reward` and `day`, which stay 0 when sign-in fails.
  const StoreResult result =
      m_store->SignIn(userId, Utf8(SignInDateText(now)), Utf8(SignInDateText(now - 86400)), reward, day);
  Log("sign-in of user " + std::to_string(userId) + ": " + std::to_string(CodeOf(result)) +
      (result == StoreResult::kOk ? " day " + std::to_string(day) + " reward " + std::to_string(reward)
                                  : ""));
  // The success text is built in every case but only sent on kOk; a failure whose result is
  // kWrongPassword still gets kFailedText.
  AnswerService(connection, result, Format(u"签到成功，第 %d 天奖励 %d 幸运豆已发放！", day, reward),
                kFailedText);
}

}  // namespace zenvo::devserver
