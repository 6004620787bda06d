/*
 * Runs the logon and registration mission over the login-server connection and keeps the per-user
 * account store. LogonByAccount or Register stores its inputs and activates the mission;
 * OnMissionLink then sends the matching request and starts the sign-in deadline. A success reply
 * fills the global user data and switches to the catalogue deadline, which stops once both the
 * catalogue list and the logon finish have arrived. The finish reply saves the account, raises the
 * logon-complete event and queries today's sign-in state, and the reply to that query concludes
 * the mission. One hidden window holds a single timer for whichever deadline runs; when it fires,
 * the mission concludes, the connection closes and the sink is told.
 */
#include "services/MissionLogon.h"

#include <cstring>

#include "catalog/CatalogCommands.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"

namespace zenvo {

namespace {

constexpr std::u16string_view kUserInfoKey = u"UserInfo";
constexpr std::size_t kUserKeyNameCapacity = 17;  // names of at most 16 characters
constexpr std::size_t kPasswordCapacity = 1024;   // a scrambled password
constexpr std::size_t kGameIdCapacity = 16;
constexpr std::size_t kAccountCapacity = 32;
constexpr char kDeadlineWindowClass[] = "ZenvoLogonDeadlineWnd";

std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string UserKeyName(std::uint32_t userId) {
  // "%ld" of a 32-bit long: ids above 2^31 read as negative numbers, as the store names them.
  return Ascii(std::to_string(static_cast<std::int32_t>(userId)));
}

CMissionLogon::~CMissionLogon() {
  StopDeadline();
}

bool CMissionLogon::LogonByAccount(std::u16string_view account, std::u16string_view password, bool remember,
                                   bool automatic) {
  // A call while the mission runs is refused before any stored input is touched.
  if (IsActive()) return false;
  CMissionManager* manager = GetMissionManager();
  if (manager == nullptr) return false;
  // A deadline left over from an earlier attempt is stopped before the new attempt starts.
  StopDeadline();
  m_mode = Mode::Logon;
  SetFixedText(m_account, account);
  SetFixedText(m_password, password);
  if (!manager->ActivateMission(*this, false)) return false;
  // These flags change only once activation has succeeded; on failure the earlier values remain.
  m_remember = remember;
  m_automatic = automatic;
  return true;
}

bool CMissionLogon::Register(std::u16string_view account, std::u16string_view nickname,
                             std::u16string_view password, std::uint16_t gender) {
  if (IsActive()) return false;
  CMissionManager* manager = GetMissionManager();
  if (manager == nullptr) return false;
  StopDeadline();
  m_mode = Mode::Register;
  // A registration never remembers the password or logs on automatically, so SaveAccount after it
  // stores an empty password.
  m_remember = false;
  m_automatic = false;
  SetFixedText(m_account, account);
  SetFixedText(m_nickname, nickname);
  SetFixedText(m_password, password);
  // Any nonzero gender becomes 1.
  m_gender = gender != 0 ? 1 : 0;
  return manager->ActivateMission(*this, false);
}

bool CMissionLogon::OnMissionLink(int errorCode) {
  if (m_sink != nullptr) m_sink->OnLogonLink(errorCode);
  if (errorCode != 0) return true;
  // Both flags are reset on each link, so parts that arrived over an earlier connection do not
  // count.
  m_listFinished = false;
  m_logonFinished = false;
  StartDeadline(LogonDeadline::SignIn);
  switch (m_mode) {
    case Mode::Logon:
      return SendLogonRequest();
    case Mode::Register:
      // Its replies are the logon replies below.
      return SendRegisterRequest();
  }
  return true;
}

bool CMissionLogon::OnMissionShut(std::uint8_t shutReason) {
  // A new link (to the next server) sends the request again and starts its own deadline.
  StopDeadline();
  CMissionManager* manager = GetMissionManager();
  // Reason 1 ends the mission without a retry. Any other reason asks the manager to reactivate it;
  // if that succeeds, the sink hears nothing of this shut.
  if (shutReason != 1 && manager != nullptr && manager->ActivateMission(*this, true)) return true;
  if (m_sink != nullptr) m_sink->OnLogonShut(shutReason);
  return true;
}

bool CMissionLogon::SendLogonRequest() {
  tagLogonAccounts request{};
  request.dwPlazaVersion = kPlazaVersion;
  SetFixedText(request.szMachineID, CKQEncrypt::MachineSerial());
  // The digest, not the typed password, goes on the wire. It is also kept in the global user data,
  // from which SaveAccount stores it as UserPassToken.
  const std::u16string digest = CKQEncrypt::PasswordDigest(FixedText(m_password));
  SetFixedText(request.szPassword, digest);
  SetFixedText(request.szAccounts, FixedText(m_account));
  request.cbLogonKind = kLogonKindAccount;
  if (const CPlatformConfig* config = CPlatformConfig::Instance()) {
    // The token is converted from ANSI and packed into its 32-unit field; without a config
    // instance the field stays zeroed.
    SetPackedText<sizeof request.szToken>(request.szToken, platform::AnsiToUtf16(config->GetToken()));
  }
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) SetFixedText(user->passwordDigest, digest);
  CMissionManager* manager = GetMissionManager();
  if (manager == nullptr) return false;
  return manager->SendData(kMainLogon, kSubLogonAccounts, &request, sizeof request);
}

bool CMissionLogon::SendRegisterRequest() {
  tagRegisterAccounts request{};
  request.dwPlazaVersion = kPlazaVersion;
  SetFixedText(request.szMachineID, CKQEncrypt::MachineSerial());
  const std::u16string digest = CKQEncrypt::PasswordDigest(FixedText(m_password));
  SetFixedText(request.szLogonPass, digest);
  // Both password fields carry the same digest.
  SetFixedText(request.szInsurePass, digest);
  request.wFaceID = 0;
  request.cbGender = m_gender != 0 ? 1 : 0;
  SetFixedText(request.szAccounts, FixedText(m_account));
  SetFixedText(request.szNickName, FixedText(m_nickname));
  if (const CPlatformConfig* config = CPlatformConfig::Instance()) {
    SetPackedText<sizeof request.szToken>(request.szToken, platform::AnsiToUtf16(config->GetToken()));
  }
  request.cbValid = 1;
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) SetFixedText(user->passwordDigest, digest);
  CMissionManager* manager = GetMissionManager();
  if (manager == nullptr) return false;
  return manager->SendData(kMainLogon, kSubRegisterAccounts, &request, sizeof request);
}

bool CMissionLogon::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  // A null data pointer gives an empty payload, whatever dataSize says.
  const std::span<const std::uint8_t> payload(static_cast<const std::uint8_t*>(data), data ? dataSize : 0);
  if (command.mainCommand == kMainLogon) {
    switch (command.subCommand) {
      case kSubLogonSuccess:
        return OnLogonSuccess(payload);
      case kSubLogonFailure:
        return OnLogonFailure(payload);
      case kSubLogonFinish:
        return OnLogonFinish(payload);
      case kSubCloseWaiting:
        // The close-waiting reply must be exactly 4 bytes; any other size returns false.
        if (payload.size() != 4) return false;
        HideLoading();
        return true;
      case kSubLogonNotice:
        return true;
      case kSubLogonRecords:
        if (!IsWholeLogonRecordList(payload.size())) return false;
        // The login-record list, once its size checks out, ends the mission.
        Conclude();
        return true;
      default:
        return true;
    }
  }
  if (command.mainCommand == kMainServerList && command.subCommand == kSubListFinish) {
    // The catalogue mission applies it; here it only ends the wait for the catalogue.
    OnCataloguePart(true);
    return true;
  }
  if (command.mainCommand == kMainUserService) {
    switch (command.subCommand) {
      case kSubSignInState:
        return OnSignInState(payload);
      case kSubServiceFailure:
        Conclude();
        return true;
      default:
        return true;
    }
  }
  return true;
}

bool CMissionLogon::OnLogonSuccess(std::span<const std::uint8_t> payload) {
  CPlatformEvent* events = CPlatformEvent::Instance();
  // Argument 0 of the registration-result event marks success; a refused registration sends a
  // record pointer with the same event.
  if (m_mode == Mode::Register && events != nullptr) events->SendPlatformEvent(kEventRegisterResult, 0);
  std::optional<LogonSuccessReply> reply = ParseLogonSuccess(payload);
  if (!reply) return false;

  tagGlobalUserData fallback;
  CGlobalUserInfo* global = CGlobalUserInfo::Instance();
  // Without a global instance, the fields go to a local copy that only the sink sees.
  tagGlobalUserData& user = global != nullptr ? static_cast<tagGlobalUserData&>(*global) : fallback;
  const tagLogonSuccess& r = reply->fixed;
  user.faceId = r.wFaceID;
  user.userId = r.dwUserID;
  user.gameId = r.dwGameID;
  user.customFaceId = r.dwCustomID;
  user.logonValueA = r.dwLogonValueA;
  user.experience = r.dwExperience;
  user.logonValueB = r.dwLogonValueB;
  user.score = r.lScore;
  user.insureScore = r.lInsureScore;
  user.displayScore = r.lDisplayScore;
  user.gender = r.cbGender;
  user.machineBound = r.cbMachineBound;
  SetFixedText(user.account, FixedText(r.szAccounts));
  SetFixedText(user.nickname, FixedText(r.szNickName));
  if (CParameterGlobal* parameters = CParameterGlobal::Instance()) parameters->logonFlag = r.cbLogonFlag != 0;

  const LogonExtensions& ext = reply->extensions;
  // When a block is absent, the user's earlier member fields and signature stay as they were.
  if (ext.hasMember) {
    user.memberOrder = ext.memberOrder;
    user.memberRight = ext.memberRight;
    std::memcpy(user.memberInfo.data(), ext.memberInfo, user.memberInfo.size());
  }
  if (ext.hasSignature) SetFixedText(user.signature, ext.signature);

  // The sign-in timer is replaced on the same window by the catalogue timer.
  StartDeadline(LogonDeadline::Catalogue);
  // The list finish may already have arrived; this check can stop the deadline at once if both
  // parts are in.
  OnCataloguePart(false);
  if (m_sink != nullptr) m_sink->OnLogonSuccess(user);
  return true;
}

bool CMissionLogon::OnLogonFailure(std::span<const std::uint8_t> payload) {
  std::optional<LogonFailureReply> reply = ParseLogonFailure(payload);
  if (!reply) return false;
  StopDeadline();
  Conclude();
  HideLoading();
  if (m_mode == Mode::Register) {
    // The receivers read the message up to its zero: they get the code and the message as
    // decoded, always terminated, never the peer's bytes as they came.
    const std::vector<std::uint8_t> record = RegisterFailureRecord(*reply);
    if (CPlatformEvent* events = CPlatformEvent::Instance()) {
      // The record is local, so the pointer is good only while this function runs.
      events->SendPlatformEvent(kEventRegisterResult, reinterpret_cast<platform::LParam>(record.data()));
    }
  } else if (m_sink != nullptr) {
    m_sink->OnLogonFailure(*reply);
  }
  return true;
}

bool CMissionLogon::OnLogonFinish(std::span<const std::uint8_t> payload) {
  std::optional<tagLogonFinish> finish = ParseLogonFinish(payload);
  if (!finish) return false;
  m_logonFinished = true;
  // The logon finish is one of the two parts the catalogue deadline waits for.
  OnCataloguePart(false);
  if (CParameterGlobal* parameters = CParameterGlobal::Instance()) {
    parameters->idleHoldTime = finish->wIdleHoldTime;
    parameters->logonParam2 = finish->wLogonParam2;
  }
  SaveAccount();
  // The summary lives on the stack; receivers of the event must copy it before this function
  // returns.
  tagLogonSummary summary = MakeLogonSummary(*finish);
  if (CPlatformEvent* events = CPlatformEvent::Instance()) {
    events->SendPlatformEvent(kEventLogonComplete, reinterpret_cast<platform::LParam>(&summary));
  }
  if (m_sink != nullptr) m_sink->OnLogonFinish(*finish);
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  // The id is 0 when there is no global user data.
  m_lastUserId = user != nullptr ? user->userId : 0;
  SendSignInQuery();
  return true;
}

void CMissionLogon::SendSignInQuery() {
  tagSignInQuery query{};
  query.dwUserID = m_lastUserId;
  // The date is local, built by the same function that checks the reply.
  SetFixedText(query.szDate, SignInDateText(platform::UnixTime()));
  if (CMissionManager* manager = GetMissionManager()) {
    manager->SendData(kMainUserService, kSubSignInQuery, &query, sizeof query);
  }
}

bool CMissionLogon::OnSignInState(std::span<const std::uint8_t> payload) {
  std::optional<std::u16string> date = ParseSignInState(payload);
  if (!date) return false;
  // Only a date equal to today's raises the event; either way the mission concludes.
  if (*date == SignInDateText(platform::UnixTime())) {
    if (CPlatformEvent* events = CPlatformEvent::Instance())
      events->SendPlatformEvent(kEventSignedInToday, 1);
  }
  Conclude();
  return true;
}

void CMissionLogon::SaveAccount() {
  if (CParameterGlobal* parameters = CParameterGlobal::Instance()) {
    // The flags are stored even when there is no user data to save.
    parameters->rememberPassword = m_remember;
    parameters->autoLogon = m_automatic;
  }
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;

  CKQRegKey userInfo;
  if (!userInfo.OpenItem(kUserInfoKey, true)) return;
  userInfo.WriteDWORD(u"LastUserID", user->userId);
  CKQRegKey key = userInfo.CreateSubKey(UserKeyName(user->userId));
  if (!key) return;
  key.WriteDWORD(u"FaceID", user->faceId);
  key.WriteDWORD(u"LogonAuto", m_automatic ? 1 : 0);
  key.WriteDWORD(u"AcitveTimeToken", static_cast<std::uint32_t>(platform::UnixTime()));
  // The game id uses the same signed text as the key names; a game id of 0 is stored as empty
  // text.
  key.WriteString(u"GameID", user->gameId != 0 ? UserKeyName(user->gameId) : std::u16string());
  std::u16string scrambled;
  // When the password is not remembered, or scrambling fails, an empty string overwrites any
  // password saved earlier.
  if (!m_remember || !CKQEncrypt::Scramble(FixedText(m_password), scrambled, kPasswordCapacity))
    scrambled.clear();
  key.WriteSecretString(u"UserPassword", scrambled);
  key.WriteString(u"UserAccount", FixedText(user->account));
  key.WriteSecretString(u"UserPassToken", FixedText(user->passwordDigest));
}

void CMissionLogon::LoadAccounts(std::vector<std::unique_ptr<tagAccountsInfo>>& accounts) {
  CKQRegKey userInfo;
  if (!userInfo.OpenItem(kUserInfoKey, false)) return;
  std::u16string name;
  // Enumeration stops at the first index EnumSubKey cannot fill; names longer than 16 characters
  // do not fit the buffer.
  for (std::size_t index = 0; userInfo.EnumSubKey(index, name, kUserKeyNameCapacity); ++index) {
    CKQRegKey key = userInfo.OpenSubKey(name);
    // A subkey that cannot be opened is skipped, not ended on.
    if (!key) continue;
    auto info = std::make_unique<tagAccountsInfo>();
    info->dwUserID =
        static_cast<std::uint32_t>(std::strtol(platform::Utf16ToUtf8(name).c_str(), nullptr, 10));
    std::u16string text;
    key.ReadString(u"GameID", text, kGameIdCapacity);
    SetFixedText(info->szGameID, text);
    key.ReadString(u"UserAccount", text, kAccountCapacity);
    SetFixedText(info->szAccounts, text);
    info->wFaceID = static_cast<std::uint16_t>(key.ReadDWORD(u"FaceID", 0));
    // The password is unscrambled only when a non-empty secret was read, and is cut to the size of
    // szPassword.
    if (key.ReadSecretString(u"UserPassword", text, kPasswordCapacity + 1) > 0) {
      std::u16string password;
      CKQEncrypt::Unscramble(text, password, std::size(info->szPassword));
      SetFixedText(info->szPassword, password);
    }
    // Any nonzero stored value becomes 1.
    info->cbLogonAuto = key.ReadDWORD(u"LogonAuto", 0) != 0 ? 1 : 0;
    accounts.push_back(std::move(info));
  }
}

void CMissionLogon::ClearAutoLogon() {
  CKQRegKey userInfo;
  if (!userInfo.OpenItem(kUserInfoKey, false)) return;
  std::u16string name;
  for (std::size_t index = 0; userInfo.EnumSubKey(index, name, kUserKeyNameCapacity); ++index) {
    CKQRegKey key = userInfo.OpenSubKey(name);
    // Only keys with the flag set are written.
    if (key && key.ReadDWORD(u"LogonAuto", 0) != 0) key.WriteDWORD(u"LogonAuto", 0);
  }
}

void CMissionLogon::Conclude() {
  if (CMissionManager* manager = GetMissionManager()) manager->ConcludeMission(*this, false);
}

void CMissionLogon::HideLoading() {
  if (m_hideLoading) m_hideLoading();
}

std::optional<LogonDeadline> CMissionLogon::GetRunningDeadline() const {
  // No window means no deadline is running, whatever m_deadline still holds.
  if (!m_deadlineWindow) return std::nullopt;
  return m_deadline;
}

void CMissionLogon::StartDeadline(LogonDeadline deadline) {
  m_deadline = deadline;
  // The window is created once and reused; setting the same timer id again re-arms it with the new
  // duration.
  if (!m_deadlineWindow) {
    m_deadlineWindow.Create(
        kDeadlineWindowClass, "",
        [this](std::uint32_t message, platform::WParam wParam, platform::LParam) -> platform::LResult {
          if (message != platform::kWmTimer || wParam != kDeadlineTimerId) return 0;
          OnDeadlinePassed();
          return 1;
        });
  }
  const std::uint32_t ms = deadline == LogonDeadline::SignIn ? m_signInDeadlineMs : m_catalogueDeadlineMs;
  if (m_deadlineWindow) platform::SetTimer(m_deadlineWindow.Handle(), kDeadlineTimerId, ms);
}

void CMissionLogon::StopDeadline() {
  m_deadlineWindow.Destroy();
}

void CMissionLogon::OnCataloguePart(bool listFinished) {
  if (listFinished) m_listFinished = true;
  // While no deadline runs, the optional compares unequal, so nothing is stopped.
  if (GetRunningDeadline() == LogonDeadline::Catalogue && m_listFinished && m_logonFinished) StopDeadline();
}

void CMissionLogon::OnDeadlinePassed() {
  // The kind is read before StopDeadline, so the sink still learns which deadline passed.
  const LogonDeadline deadline = m_deadline;
  StopDeadline();
  // Inactive first, so that the close below is not taken for a lost link to retry elsewhere.
  Conclude();
  if (CMissionManager* manager = GetMissionManager()) manager->CloseConnection();
  HideLoading();
  if (m_sink != nullptr) m_sink->OnLogonTimeout(deadline);
}

}  // namespace zenvo
