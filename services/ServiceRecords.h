// The account-service commands of the login server (main command 3): command ids, the packed
// little-endian records of the requests and replies (UTF-16 texts zero-padded to their width),
// and readers that check a reply's size before anything of it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/LogonRecords.h"

namespace zenvo {

// Amounts, the safe box and the exchange.
inline constexpr std::uint16_t kSubInsureDeposit = 400;
inline constexpr std::uint16_t kSubInsureWithdraw = 401;
inline constexpr std::uint16_t kSubInsureTransfer = 402;
inline constexpr std::uint16_t kSubAmountsInfo = 403;      // reply: the four amounts
inline constexpr std::uint16_t kSubAmountsQuery = 404;
inline constexpr std::uint16_t kSubInsureSuccess = 405;    // reply: the amounts after the change
inline constexpr std::uint16_t kSubInsureFailure = 406;    // reply: code, text
inline constexpr std::uint16_t kSubTransferLookUp = 407;
inline constexpr std::uint16_t kSubTransferTarget = 408;   // reply: id, nickname
inline constexpr std::uint16_t kSubExchange = 409;
inline constexpr std::uint16_t kSubExchangeResult = 102;   // reply to the exchange window

// Profile, passwords, security questions, machine lock, face, sign-in.
inline constexpr std::uint16_t kSubBindMachine = 100;
inline constexpr std::uint16_t kSubChangePassword = 101;
inline constexpr std::uint16_t kSubChangeSafePassword = 102;  // request (the 102 above is a reply)
inline constexpr std::uint16_t kSubSecurityQuestions = 104;
inline constexpr std::uint16_t kSubRecoverPassword = 105;
inline constexpr std::uint16_t kSubReleaseLock = 106;
inline constexpr std::uint16_t kSubFaceChanged = 200;      // reply: exactly 6 bytes
inline constexpr std::uint16_t kSubChangeFace = 201;
inline constexpr std::uint16_t kSubProfileReply = 301;
inline constexpr std::uint16_t kSubReadProfile = 302;
inline constexpr std::uint16_t kSubChangeProfile = 303;
inline constexpr std::uint16_t kSubSignInToday = 304;
// kSubSignInState (505), kSubSignInQuery (506), kSubServiceSuccess (900) and
// kSubServiceFailure (901) are in LogonRecords.h.

// Reply sizes and where their fields lie.
inline constexpr std::uint16_t kAmountsInfoMinSize = 46;     // 403
inline constexpr std::size_t kAmountsInfoScoreOffset = 6;
inline constexpr std::size_t kAmountsInfoInsureOffset = 14;
inline constexpr std::size_t kAmountsInfoPanelOffset = 30;
inline constexpr std::size_t kAmountsInfoDisplayOffset = 38;
inline constexpr std::uint16_t kInsureSuccessMinSize = 36;   // 405
inline constexpr std::size_t kInsureSuccessScoreOffset = 4;
inline constexpr std::size_t kInsureSuccessInsureOffset = 12;
inline constexpr std::size_t kInsureSuccessPanelOffset = 20;
inline constexpr std::size_t kInsureSuccessDisplayOffset = 28;
inline constexpr std::size_t kInsureSuccessTextOffset = 36;
inline constexpr std::uint16_t kTransferTargetMinSize = 68;  // 408: id (4), nickname (64)
inline constexpr std::size_t kTransferTargetNicknameOffset = 4;
inline constexpr std::uint16_t kCodeAndTextMinSize = 4;      // 406, 901, 900, 102
inline constexpr std::size_t kCodeTextOffset = 4;
// The exchange result's text starts right after its 32-bit code, at an even offset like every
// other text of these replies; the stand-in login server writes it there too.
inline constexpr std::size_t kExchangeResultTextOffset = 4;
inline constexpr std::uint16_t kFaceChangedSize = 6;         // 200
inline constexpr std::size_t kProfileBlocksMaxSize = 16313;  // extension blocks of a 303 request

// Profile extension block types.
inline constexpr std::uint16_t kProfileNickname = 1;
inline constexpr std::uint16_t kProfileText = 2;
inline constexpr std::uint16_t kProfileQQ = 4;
inline constexpr std::uint16_t kProfileEmail = 5;
inline constexpr std::uint16_t kProfileLandline = 6;
inline constexpr std::uint16_t kProfileMobile = 7;
inline constexpr std::uint16_t kProfileFullName = 8;
inline constexpr std::uint16_t kProfileAddress = 9;

#pragma pack(push, 1)

// Deposit (400).
struct tagInsureDeposit {
  std::uint32_t dwUserID;
  std::int64_t lAmount;
  char16_t szMachineID[33];
};
static_assert(sizeof(tagInsureDeposit) == 78);

// Withdrawal (401).
struct tagInsureWithdraw {
  std::uint32_t dwUserID;
  std::int64_t lAmount;
  char16_t szPassword[33];  // the safe-box password's digest
  char16_t szMachineID[33];
};
static_assert(sizeof(tagInsureWithdraw) == 144);

// Transfer target look-up (407).
struct tagTransferLookUp {
  std::uint8_t cbTransferKind;
  char16_t szTarget[32];
};
static_assert(sizeof(tagTransferLookUp) == 65);

// Transfer (402).
struct tagInsureTransfer {
  std::uint32_t dwUserID;
  std::uint8_t cbTransferKind;
  std::int64_t lAmount;
  char16_t szPassword[33];
  char16_t szTarget[32];
  char16_t szMachineID[33];
};
static_assert(sizeof(tagInsureTransfer) == 209);

// Exchange (409).
struct tagExchangeRequest {
  std::uint32_t dwUserID;
  std::int64_t lAmount;
  std::uint32_t dwReserved;  // 0
  char16_t szText[33];
  char16_t szMachineID[33];
};
static_assert(sizeof(tagExchangeRequest) == 148);

// Password changes (101, 102).
struct tagChangePassword {
  std::uint32_t dwUserID;
  char16_t szNewPassword[33];  // digests
  char16_t szOldPassword[33];
};
static_assert(sizeof(tagChangePassword) == 136);

// Machine lock (100).
struct tagBindMachine {
  std::uint8_t cbBind;  // 1 bind, 0 release
  std::uint32_t dwUserID;
  char16_t szPassword[33];  // digest of the typed safe-box password
  char16_t szMachineID[33];
};
static_assert(sizeof(tagBindMachine) == 137);

// Face change (201).
struct tagChangeFace {
  std::uint16_t wFaceID;
  std::uint32_t dwUserID;
  char16_t szPassword[33];  // the signed-in user's password digest
  char16_t szMachineID[33];
};
static_assert(sizeof(tagChangeFace) == 138);

// Profile change (303): the fixed part; extension blocks follow.
struct tagChangeProfile {
  std::uint8_t cbGender;
  std::uint32_t dwUserID;
  char16_t szPassword[33];
};
static_assert(sizeof(tagChangeProfile) == 71);

// Security questions (104) and password recovery (105): the same 647-byte layout. The recovery
// request leaves the user id zero and carries the new password's digest where the security
// record carries the signed-in user's.
struct tagSecurityQuestions {
  char16_t szAccounts[32];
  std::uint32_t dwUserID;
  char16_t szPassword[33];
  char16_t szQuestion[3][32];
  char16_t szAnswer[3][32];
  std::uint8_t cbDocumentType;  // always 1 (zero in a recovery request)
  char16_t szDocumentNumber[32];
  char16_t szEmail[32];
};
static_assert(sizeof(tagSecurityQuestions) == 647);

// Machine unlock with the security answers (106).
struct tagReleaseLock {
  char16_t szAccounts[32];
  char16_t szPassword[33];  // digest of the safe-box password
  char16_t szQuestion[3][32];
  char16_t szAnswer[3][32];
};
static_assert(sizeof(tagReleaseLock) == 514);

// Sign-in query (506) and sign-in for today (304).
struct tagSigninRequest {
  std::uint32_t dwUserID;
  std::uint32_t dwSignedDays;  // of the last 505 reply
  char16_t szDate[100];        // of the last 505 reply
};
static_assert(sizeof(tagSigninRequest) == 208);

#pragma pack(pop)

// Reads a signed 64-bit amount at `offset`; the caller has checked the size.
std::int64_t ReadAmountAt(const void* data, std::size_t offset);
// The zero-terminated UTF-16 text from `offset` up to the end of the payload (empty when the
// payload ends before it); an odd trailing byte is ignored.
std::u16string ReadTextAt(const void* data, std::size_t size, std::size_t offset);

// Appends `text` with its terminating zero as a block of `type`; an empty text adds nothing, and
// a block that would take `packet` past `limit` bytes is left out (false).
bool AppendTextBlock(std::vector<std::uint8_t>& packet, std::uint16_t type, std::u16string_view text,
                     std::size_t limit);

}  // namespace zenvo
