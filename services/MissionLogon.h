// The logon mission: signs the player in on the login server with the account, the password
// digest and the machine serial, stores the signed-in user's data, remembers the account in the
// settings store and asks for the day's sign-in state. The hall controller owns it and
// registers it with its mission manager; the login window hears it through ILogonProxySink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageWindow.h"
#include "services/LogonRecords.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ProcessWide.h"
#include "transport/MissionManager.h"

namespace zenvo {

// What the login server left unanswered when the logon mission gave up on it.
enum class LogonDeadline : std::uint8_t {
  SignIn = 0,     // no logon result after the request
  Catalogue = 1,  // signed in, but the catalogue or the finished logon never came
};

// The receiver of the logon mission (the hall's login window), in slot order. The sixth is
// called by the start-up update check on its own thread, every other one on the UI thread.
class ILogonProxySink {
 public:
  // The link is up (0) or could not be made.
  virtual void OnLogonLink(int errorCode) = 0;
  // The connection was lost and no other login server could be tried.
  virtual void OnLogonShut(std::uint8_t shutReason) = 0;
  // The signed-in user's data has been stored.
  virtual void OnLogonSuccess(const tagGlobalUserData& user) = 0;
  // The server refused the logon: its result code and message.
  virtual void OnLogonFailure(const LogonFailureReply& failure) = 0;
  // The logon is finished: the account is saved and platform event 1 has been sent.
  virtual void OnLogonFinish(const tagLogonFinish& finish) = 0;
  // The start-up update check of the hall's own files ended; byte 0 of the record is 1 when
  // files are to be updated.
  virtual void OnUpdateCheckResult(const std::uint8_t* record, std::size_t size) = 0;
  // The login server did not answer in time: the connection has been closed and the mission
  // has ended.
  virtual void OnLogonTimeout(LogonDeadline deadline) = 0;

 protected:
  ~ILogonProxySink() = default;
};

// A remembered account as the settings store keeps it below "UserInfo".
struct tagAccountsInfo {
  std::uint32_t dwUserID = 0;  // from the key name
  char16_t szGameID[16] = {};
  char16_t szAccounts[32] = {};
  char16_t szReserved[32] = {};  // left empty by loading
  char16_t szPassword[33] = {};  // unscrambled
  std::uint8_t cbLogonAuto = 0;
  std::uint16_t wFaceID = 0;
};

class CMissionLogon final : public CMissionItem, public ProcessWide<CMissionLogon> {
 public:
  enum class Mode : std::uint8_t { Logon = 0, Register = 1 };

  // From the request to the logon result, and from the logon success to both the end of the
  // catalogue and the finished logon.
  static constexpr std::uint32_t kSignInDeadlineMs = 15000;
  static constexpr std::uint32_t kCatalogueDeadlineMs = 15000;
  static constexpr std::uint32_t kDeadlineTimerId = 100;

  CMissionLogon() = default;
  ~CMissionLogon() override;

  // The deadlines of the next logons.
  void SetDeadlines(std::uint32_t signInMs, std::uint32_t catalogueMs) {
    m_signInDeadlineMs = signInMs;
    m_catalogueDeadlineMs = catalogueMs;
  }
  // The deadline that runs now, if any.
  std::optional<LogonDeadline> GetRunningDeadline() const;

  void SetLogonSink(ILogonProxySink* sink) { m_sink = sink; }
  ILogonProxySink* GetLogonSink() const { return m_sink; }
  // What closes the hall frame's loading window.
  void SetHideLoading(std::function<void()> hideLoading) { m_hideLoading = std::move(hideLoading); }

  // Starts a logon by account; false when the mission is busy or no connection can be started.
  bool LogonByAccount(std::u16string_view account, std::u16string_view password, bool remember,
                      bool automatic);

  // Starts a registration: the login server creates the account and answers as for a logon
  // (platform event 6 tells the registration window how it went). `gender` non-zero: male.
  // Remember and automatic logon are off. False when the mission is busy or no connection
  // can be started.
  bool Register(std::u16string_view account, std::u16string_view nickname, std::u16string_view password,
                std::uint16_t gender);

  // Appends one record per remembered user.
  static void LoadAccounts(std::vector<std::unique_ptr<tagAccountsInfo>>& accounts);
  // Sets "LogonAuto" to 0 for every remembered user that has it set.
  static void ClearAutoLogon();

  Mode GetMode() const { return m_mode; }
  std::uint32_t GetLastUserID() const { return m_lastUserId; }

  // CMissionItem
  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  bool SendLogonRequest();
  bool SendRegisterRequest();
  bool OnLogonSuccess(std::span<const std::uint8_t> payload);
  bool OnLogonFailure(std::span<const std::uint8_t> payload);
  bool OnLogonFinish(std::span<const std::uint8_t> payload);
  bool OnSignInState(std::span<const std::uint8_t> payload);
  void SaveAccount();
  void SendSignInQuery();
  void Conclude();
  void HideLoading();
  void StartDeadline(LogonDeadline deadline);
  void StopDeadline();
  // The catalogue deadline ends once both the catalogue and the finished logon are in.
  void OnCataloguePart(bool listFinished);
  void OnDeadlinePassed();

  ILogonProxySink* m_sink = nullptr;
  std::function<void()> m_hideLoading;
  Mode m_mode = Mode::Logon;
  bool m_remember = false;
  bool m_automatic = false;
  char16_t m_account[32] = {};
  char16_t m_password[33] = {};
  // Registration only (the registration request fills them).
  char16_t m_nickname[32] = {};
  std::uint16_t m_gender = 0;
  std::uint32_t m_lastUserId = 0;
  std::uint32_t m_signInDeadlineMs = kSignInDeadlineMs;
  std::uint32_t m_catalogueDeadlineMs = kCatalogueDeadlineMs;
  LogonDeadline m_deadline = LogonDeadline::SignIn;
  bool m_listFinished = false;
  bool m_logonFinished = false;
  platform::MessageWindow m_deadlineWindow;  // exists only while a deadline runs
};

// The name of a user's key below "UserInfo": "%ld" of the user id.
std::u16string UserKeyName(std::uint32_t userId);

}  // namespace zenvo
